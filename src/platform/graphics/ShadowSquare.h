#pragma once
// The square of ground the sun's shadow map covers: around the part of the view nearest the
// camera, seen from the sun, moved only in whole texels of the map. Plain maths, no GL.
//
// The renderer keeps two maps and draws each frame's casters into one while the lit shader reads
// the other, drawn the frame before: a software renderer then never waits for the map to be
// rasterised before it can shade the world. Last frame's map is only read while its square still
// covers this frame's (ShadowMapReusable); after a cut or a turn of the sun the fresh map is read.
#include "platform/core/Math.h"

namespace wk {

struct ShadowSquare {
  bool valid = false;
  glm::mat4 light_view{1};  // the sun's view: a rotation, the sun behind
  Vec3 centre{0};           // the square's centre in the sun's view
  float half = 0;           // half the square's side
  float depth = 0;          // reach toward and away from the sun around the centre
  glm::mat4 light{1};       // world to the map's clip space
  glm::mat4 matrix{1};      // world to the map's texture coordinates and stored depth
};

// The square of `distance` metres a side for a camera at `eye` looking along `forward`, under a
// sun whose light travels along `sun_direction` (unit), for a map of `map_size` texels a side.
ShadowSquare ShadowSquareFor(const Vec3& eye, const Vec3& forward, const Vec3& sun_direction,
                             float distance, int map_size);

// Whether a map drawn for `last` may be read in place of one drawn for `now`: the same sun and
// size, and a centre that moved by at most an eighth of the half-size.
bool ShadowMapReusable(const ShadowSquare& last, const ShadowSquare& now);

// Whether a sphere meets the square as the sun sees it (a caster: also within the depth reach),
// and whether an axis-aligned box does.
bool SphereInShadowSquare(const ShadowSquare& square, const Vec3& centre, float radius,
                          bool caster);
bool BoxInShadowSquare(const ShadowSquare& square, const Vec3& lo, const Vec3& hi);

// A box cut across z into `rows` rows, row k from lo.z + k × depth (the last one ending at hi.z):
// the rows [first, end) that meet the square. Those are drawn with the shadow tap, the rest of a
// large piece of ground without it. Empty (first == end) when none does.
struct RowSpan {
  int first = 0, end = 0;
};
RowSpan RowsInShadowSquare(const ShadowSquare& square, const Vec3& lo, const Vec3& hi, int rows,
                           float depth);

}  // namespace wk
