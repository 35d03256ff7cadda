#pragma once
// Scenes of screen UI built from short JSON pieces, and a receiver component that records the
// calls buttons and sliders make on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

namespace uitest {

struct Receiver : wk::Component {
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void SetLevel(int v) { calls.push_back("SetLevel " + std::to_string(v)); }
  void SetName(std::string s) { calls.push_back("SetName " + s); }
  void SetScale(float f) { calls.push_back("SetScale " + std::to_string(f).substr(0, 4)); }
  void SetFlag(bool b) { calls.push_back(b ? "SetFlag true" : "SetFlag false"); }
  static void Describe(wk::TypeBuilder<Receiver>& t) {
    t.Method("Hit", &Receiver::Hit)
        .Method("SetLevel", &Receiver::SetLevel)
        .Method("SetName", &Receiver::SetName)
        .Method("SetScale", &Receiver::SetScale)
        .Method("SetFlag", &Receiver::SetFlag);
  }
};

// A RectTransform component: anchors both at `anchor`, the given pivot, position and size.
inline std::string Rt(const std::string& anchor, const std::string& pivot, const std::string& pos,
                      const std::string& size) {
  return R"({"type":"RectTransform","anchor_min":)" + anchor + R"(,"anchor_max":)" + anchor +
         R"(,"pivot":)" + pivot + R"(,"anchored_position":)" + pos + R"(,"size_delta":)" + size +
         "}";
}
// Bottom-left corner at (x, y) in canvas units, w x h.
inline std::string At(float x, float y, float w, float h) {
  auto n = [](float v) { return std::to_string(v); };
  return Rt("[0,0]", "[0,0]", "[" + n(x) + "," + n(y) + "]", "[" + n(w) + "," + n(h) + "]");
}

// A screen canvas (1280x720 reference) named "UI" holding `children` (comma-separated entities).
inline std::string CanvasScene(const std::string& children, const std::string& extra_roots = "",
                               int sorting_order = 0) {
  std::string s = R"({"entities":[{"name":"UI","components":[{"type":"Canvas","sorting_order":)" +
                  std::to_string(sorting_order) + R"(},{"type":"RectTransform"}],"children":[)" +
                  children + "]}";
  if (!extra_roots.empty()) s += "," + extra_roots;
  return s + "]}";
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wk::TypeRegistry::Get().Add<Receiver>("Receiver");
    tw = std::make_unique<TestWorld>();
    wk::Input::Reset();
  }
  void TearDown() override {
    tw.reset();
    wk::Input::Reset();
  }
  wk::UiService& ui() { return *tw->world().GetService<wk::UiService>(); }
  void Load(const std::string& json) {
    tw->Load(json);
    ui().SetScreenSize(1280, 720);
    ui().Layout();
  }
  template <class T>
  T* Get(const std::string& path) {
    wk::Entity* e = tw->Find(path);
    EXPECT_NE(e, nullptr) << path;
    return e ? e->GetComponent<T>() : nullptr;
  }
  wk::Rect RectOf(const std::string& path) { return Get<wk::RectTransform>(path)->ScreenRect(); }
  // Pointer events take SDL coordinates (Y down); tests think in UI coordinates (Y up).
  void Down(float x, float y, int id = 0) { ui().PointerDown({x, 720 - y}, id); }
  void Move(float x, float y, int id = 0) { ui().PointerMove({x, 720 - y}, id); }
  void Up(float x, float y, int id = 0) { ui().PointerUp({x, 720 - y}, id); }
  void Tap(float x, float y, int id = 0) {
    Down(x, y, id);
    Up(x, y, id);
  }

  std::unique_ptr<TestWorld> tw;
};

}  // namespace uitest
