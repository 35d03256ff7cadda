/*
 * Start hands the list to the camera on the same entity once; without a camera it only logs an
 * error.
 */
#include "animals/CullDistances.h"

#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"

void CullDistances::Describe(wk::TypeBuilder<CullDistances>& t) {
  t.Field("distances", &CullDistances::distances);
}

void CullDistances::Start() {
  wk::Camera* cam = GetComponent<wk::Camera>();
  if (!cam) return wk::Log::Error("CullDistances \"" + entity().Path() + "\": no camera here");
  cam->SetLayerCullDistances(distances);
}
