#pragma once
// For tests only (never included by game code): a fresh program run of the progression store.
namespace wildkin_testing {
// Back to the values before the first Init: nothing loaded, mission 1, empty clip table.
void ResetStaticData();
}  // namespace wildkin_testing
