#include "platform/render/HudRenderer.h"

#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/render/Gl.h"
#include "platform/render/GlProgram.h"
#include "platform/ui/UiService.h"
#include "platform/web/WebImages.h"

namespace wk {
namespace {

constexpr const char* kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ImU32 ToImColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
             std::clamp(c.a, 0.0f, 1.0f)));
}

// Only the glyphs game texts use: Latin-1, dashes, quotes, bullet and ellipsis, arrows, a star,
// a heart and a tick. Every extra range costs atlas space at every size.
const ImWchar* GlyphRanges() {
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x2190, 0x2195, 0x2605,
                                   0x2605, 0x2665, 0x2665, 0x2713, 0x2713, 0};
  return ranges;
}

// Titles and big numbers (every text over 38 units) are plain ASCII: the two largest sizes, more
// than half of the atlas, carry only that.
const ImWchar* TitleGlyphRanges() {
  static const ImWchar ranges[] = {0x0020, 0x007E, 0};
  return ranges;
}

// Text sizes of the HUD in canvas units, from small labels to the largest titles; a text is drawn
// from the next larger font, scaled down. Sizes from kFirstTitleSize on are the titles'.
constexpr float kFontBases[] = {18, 26, 38, 56, 88};
constexpr size_t kFirstTitleSize = 3;

std::vector<unsigned char> ReadFile(const char* path) {
  std::vector<unsigned char> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return out;
  out.resize(size_t(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(out.data()), size)) out.clear();
  return out;
}

// The HUD's own programs blend premultiplied colour (the source's colour already times its
// alpha): the driver's blend is then one multiply-add per channel. ImGui's backend in the browser
// blends straight colour, so its textures stay straight there.
#ifdef __EMSCRIPTEN__
constexpr bool kPremultiplied = false;
#else
constexpr bool kPremultiplied = true;
#endif

// Uploads an RGBA picture to the bound texture, premultiplied for the HUD's own programs.
void UploadRgba(const unsigned char* rgba, int w, int h) {
  std::vector<unsigned char> premultiplied;
  if (kPremultiplied) {
    premultiplied.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < premultiplied.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        premultiplied[i + c] =
            static_cast<unsigned char>((premultiplied[i + c] * premultiplied[i + 3] + 127) / 255);
    rgba = premultiplied.data();
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// Marks where the way of drawing changes in a draw list; the way is the callback's data. A no-op
// when ImGui's own backend draws the list.
void WayMarker(const ImDrawList*, const ImDrawCmd*) {}

// ImGui fills a convex polygon of n points as a fan from its first point, writing those
// (n - 2) * 3 indices first (its anti-aliased rim's come after). Gives the inside balanced
// triangles over the same points instead: the same pixels, far fewer blocks for the rasterizer
// to shade. Leaves indices that are not the fan expected as they are.
void BalanceFill(ImDrawList* dl, int first_index, int n) {
  if (n < 4 || dl->IdxBuffer.Size < first_index + (n - 2) * 3) return;
  ImDrawIdx* idx = dl->IdxBuffer.Data + first_index;
  const int apex = idx[0], step = int(idx[1]) - apex;
  if (step != 1 && step != 2) return;
  for (int i = 2; i < n; ++i) {
    const ImDrawIdx* t = idx + (i - 2) * 3;
    if (t[0] != apex || t[1] != apex + step * (i - 1) || t[2] != apex + step * i) return;
  }
  hud::ForEachBalancedTriangle(n, [&](int a, int b, int c) {
    idx[0] = ImDrawIdx(apex + step * a);
    idx[1] = ImDrawIdx(apex + step * b);
    idx[2] = ImDrawIdx(apex + step * c);
    idx += 3;
  });
}

// Takes the inside's fan (the first (n - 2) * 3 indices ImGui wrote for an anti-aliased fill)
// out again, keeping the rim's indices after it; left whole when they are not that fan.
void DropInside(ImDrawList* dl, int first_index, int n) {
  const int inside = (n - 2) * 3, rim = n * 6;
  if (n < 3 || dl->IdxBuffer.Size != first_index + inside + rim) return;
  ImDrawIdx* idx = dl->IdxBuffer.Data + first_index;
  const int apex = idx[0];
  for (int i = 2; i < n; ++i) {
    const ImDrawIdx* t = idx + (i - 2) * 3;
    if (t[0] != apex || t[1] != apex + 2 * (i - 1) || t[2] != apex + 2 * i) return;
  }
  std::copy(idx + inside, idx + inside + rim, idx);
  dl->PrimUnreserve(inside, 0);
}

// Points the HUD's vertex attributes at the bound buffer's vertices from `first_vertex` on.
void SetAttributes(unsigned first_vertex) {
  const size_t base = size_t(first_vertex) * sizeof(ImDrawVert);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(base + offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(base + offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(base + offsetof(ImDrawVert, col)));
}

constexpr const char* kHudVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
#ifdef PREMULTIPLIED
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
#else
  v_color = a_color;
#endif
  gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";
constexpr const char* kHudTextured = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";
// Fills sample the atlas' white texel, which multiplies by exactly one: the colour alone is the
// same picture.
constexpr const char* kHudPlain = R"(
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

}  // namespace

HudRenderer::HudRenderer() = default;
HudRenderer::~HudRenderer() = default;

float HudRenderer::HudScale(Vec2 screen) {
  if (!(screen.x > 0) || !(screen.y > 0)) return 1;
  return std::clamp(std::sqrt(screen.x / 1280.0f * screen.y / 720.0f), 0.5f, 3.0f);
}

std::vector<float> HudRenderer::FontSizes(float hud_scale) {
  std::vector<float> out;
  for (float base : kFontBases) out.push_back(std::max(8.0f, std::round(base * hud_scale)));
  return out;
}

void HudRenderer::EnsureFonts(Vec2 screen) {
  const float scale = HudScale(screen);
  // A little resizing keeps the atlas: the sizes in between are scaled from it anyway.
  if (font_scale_ > 0 && std::abs(scale / font_scale_ - 1.0f) < 0.2f) return;
  font_scale_ = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  regular_.clear();
  bold_.clear();
  // Each font file is read once and shared by all its sizes (the atlas would keep a copy per
  // size), and let go once the atlas is built.
  std::vector<unsigned char> sans = ReadFile(kSansPath), bold = ReadFile(kBoldPath);
  const bool have_sans = !sans.empty();
  static bool warned = false;
  if (!have_sans && !warned)
    Log::Error(std::string("HUD font missing: ") + kSansPath + " (using ImGui's own)");
  warned = true;
  ImFontConfig cfg;
  // No oversampling: glyphs are drawn at about their built size, where it buys nothing.
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = false;
  cfg.FontDataOwnedByAtlas = false;
  auto add = [&](std::vector<unsigned char>& data, float px, const ImWchar* ranges) -> ImFont* {
    if (data.empty()) return nullptr;
    return io.Fonts->AddFontFromMemoryTTF(data.data(), int(data.size()), px, &cfg, ranges);
  };
  const std::vector<float> sizes = FontSizes(scale);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const float px = sizes[i];
    const ImWchar* ranges = i >= kFirstTitleSize ? TitleGlyphRanges() : GlyphRanges();
    ImFont* r = add(sans, px, ranges);
    ImFont* b = add(bold, px, ranges);
    if (!r) {
      ImFontConfig def;
      def.SizePixels = px;
      r = io.Fonts->AddFontDefault(&def);
    }
    regular_.push_back({px, r});
    bold_.push_back({px, b ? b : r});
  }
  // One byte per texel, read as white with that alpha: a quarter of the RGBA copy ImGui's backend
  // would upload.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no texture swizzles: the atlas goes up as white RGBA with the glyphs in alpha.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
#else
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
#endif
  if (!font_texture_) glGenTextures(1, &font_texture_);
  glBindTexture(GL_TEXTURE_2D, font_texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
  // White glyphs in the alpha, premultiplied: every channel is the coverage.
  const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
#endif
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font_texture_)));
  // The driver has its copy; the atlas keeps only the glyph metrics.
  io.Fonts->ClearTexData();
  io.Fonts->ClearInputData();
  Log::Info("HUD fonts: " + std::to_string(regular_.size()) + " sizes from " +
            std::to_string(int(regular_.front().first)) + " px, atlas " + std::to_string(w) +
            " x " + std::to_string(h));
}

void HudRenderer::ReleaseTextures() {
  if (plain_program_) glDeleteProgram(plain_program_);
  if (textured_program_) glDeleteProgram(textured_program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  plain_program_ = textured_program_ = vao_ = vbo_ = ebo_ = 0;
  gl_failed_ = false;
  for (auto& [path, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  textures_.clear();
  if (font_texture_) {
    glDeleteTextures(1, &font_texture_);
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  }
  font_texture_ = 0;
  font_scale_ = 0;
}

ImFont* HudRenderer::Font(float px, bool bold) const {
  const auto& list = bold ? bold_ : regular_;
  if (list.empty()) return ImGui::GetFont();
  for (const auto& [size, font] : list)
    if (size >= px * 0.95f) return font;
  return list.back().second;
}

Vec2 HudRenderer::MeasureText(std::string_view text, float px, bool bold) const {
  ImFont* f = Font(px, bold);
  if (!f) return {px * 0.55f * float(text.size()), px};
  const ImVec2 s = f->CalcTextSizeA(px, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

const HudRenderer::Texture* HudRenderer::Sprite(std::string_view sprite) {
  // Downloaded pictures: uploaded again whenever a new one replaced them.
  if (const WebImage* web = WebImages::Find(sprite)) {
    Texture& t = textures_[std::string(sprite)];
    if (t.version != web->version) {
      if (!t.id) glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      UploadRgba(web->rgba.data(), web->width, web->height);
      t.size = {float(web->width), float(web->height)};
      t.version = web->version;
    }
    return &t;
  }
  const std::string key(sprite);
  auto it = textures_.find(key);
  if (it != textures_.end()) return it->second.id ? &it->second : nullptr;
  Texture t;
  const std::string path = Paths::ContentPath(key + ".png");
  std::error_code ec;
  if (!path.empty() && std::filesystem::exists(path, ec)) {
    int w = 0, h = 0, comp = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (pixels && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
      glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      UploadRgba(pixels, w, h);
      t.size = {float(w), float(h)};
    } else {
      Log::Error("Sprite \"" + key + "\" could not be read from " + path);
    }
    if (pixels) stbi_image_free(pixels);
  }
  // Missing sprites are remembered too: they are drawn as plain shapes without asking again.
  auto& slot = textures_[key];
  slot = t;
  return slot.id ? &slot : nullptr;
}

Vec2 HudRenderer::SpriteSize(std::string_view sprite) {
  const Texture* t = Sprite(sprite);
  return t ? t->size : Vec2(0);
}

void HudRenderer::DrawText(ImDrawList* dl, const HudCommand& c) const {
  ImFont* font = Font(c.font_px, c.bold);
  if (!font) return;
  const float px = c.font_px;
  const float scale = px / font->FontSize;
  const float box_w = std::max(c.box_max.x - c.box_min.x, 1.0f);
  const float box_h = c.box_max.y - c.box_min.y;
  // Lines: explicit breaks first, then word wrap to the box width.
  struct Line {
    const char* b;
    const char* e;
  };
  std::vector<Line> lines;
  const char* p = c.text.data();
  const char* end = p + c.text.size();
  while (p <= end) {
    const char* nl = std::find(p, end, '\n');
    const char* q = p;
    do {
      const char* cut = c.wrap ? font->CalcWordWrapPositionA(scale, q, nl, box_w) : nl;
      if (cut == q) cut = std::min(nl, q + 1);  // a word wider than the box: break it anyway
      lines.push_back({q, cut});
      q = cut;
      while (q < nl && *q == ' ') ++q;
    } while (q < nl);
    if (nl == end) break;
    p = nl + 1;
  }
  const float line_h = px * 1.15f;
  // ImGui places a line's top at y and its glyphs fill about one pixel size below it.
  const float total_h = line_h * float(lines.size() - 1) + px;
  const int col = c.alignment % 3, row = c.alignment / 3;
  float y = c.box_min.y + (row == 0 ? 0.0f : row == 1 ? (box_h - total_h) * 0.5f : box_h - total_h);
  const ImU32 colour = ToImColor(c.color);
  const ImU32 shadow = ToImColor({0, 0, 0, 0.45f * c.color.a});
  const float off = std::max(1.0f, px * 0.06f);
  for (const Line& l : lines) {
    const float w = font->CalcTextSizeA(px, FLT_MAX, 0, l.b, l.e).x;
    const float x = c.box_min.x + (col == 0 ? 0.0f : col == 1 ? (box_w - w) * 0.5f : box_w - w);
    if (c.shadow) dl->AddText(font, px, ImVec2(x + off, y + off), shadow, l.b, l.e);
    dl->AddText(font, px, ImVec2(x, y), colour, l.b, l.e);
    y += line_h;
  }
}

void HudRenderer::BuildUiHud(const SceneDrawList& scene, Vec2 screen, HudList& out) {
  out.Clear();
  UiService* ui = UiService::Get();
  if (!ui) return;
  HudContext ctx;
  ctx.screen = screen;
  ctx.has_camera = scene.view.valid;
  ctx.view_projection = scene.view.view_projection;
  ctx.sprite_size = [this](std::string_view s) { return SpriteSize(s); };
  ctx.measure = [this](std::string_view t, float px, bool bold) {
    return MeasureText(t, px, bold);
  };
  BuildHud(ui->Drawables(), scene.texts, ctx, out);
}

void HudRenderer::SetWay(ImDrawList* dl, Way way) {
  if (way_ == int(way)) return;
  way_ = int(way);
  dl->AddCallback(&WayMarker, reinterpret_cast<void*>(static_cast<intptr_t>(way)));
}

void HudRenderer::Draw(const HudList& list, ImDrawList* dl) {
  way_ = -1;
  pieces_.clear();
  const unsigned font = unsigned(reinterpret_cast<intptr_t>(ImGui::GetIO().Fonts->TexID));
  for (const HudCommand& c : list.commands) {
    Piece piece;
    piece.first_index = dl->IdxBuffer.Size;
    piece.texture = DrawCommand(list, c, dl, font);
    piece.way = Way(way_);  // every command marks its way
    piece.end_index = dl->IdxBuffer.Size;
    if (piece.end_index > piece.first_index) pieces_.push_back(piece);
  }
  Batch(dl);
}

unsigned HudRenderer::DrawCommand(const HudList& list, const HudCommand& c, ImDrawList* dl,
                                  unsigned font) {
  if (c.kind == HudCommand::Kind::Text) {
    SetWay(dl, Way::Textured);
    DrawText(dl, c);
    return font;
  }
  std::vector<ImVec2>& pts = points_;
  pts.clear();
  for (uint32_t i = 0; i < c.count; ++i) {
    const HudPoint& hp = list.points[c.first + i];
    pts.push_back({hp.pos.x, hp.pos.y});
  }
  // ImGui's anti-aliased fill wants clockwise points on screen (positive area with Y down).
  float area = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const ImVec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  const bool reverse = area < 0;
  if (reverse) std::reverse(pts.begin(), pts.end());
  const ImU32 colour = ToImColor(c.color);
  if (c.kind == HudCommand::Kind::Outline) {
    // Thick anti-aliased lines take their soft edges from a strip baked into the font atlas.
    SetWay(dl, Way::Textured);
    dl->AddPolyline(pts.data(), int(pts.size()), colour, ImDrawFlags_Closed, c.thickness);
    return font;
  }
  const Texture* tex = c.sprite.empty() ? nullptr : Sprite(c.sprite);
  if (!tex) {
    SetWay(dl, Way::Plain);
    const ImDrawListFlags flags = dl->Flags;
    if (c.joined) dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    const int first_index = dl->IdxBuffer.Size;
    dl->AddConvexPolyFilled(pts.data(), int(pts.size()), colour);
    if (c.rim_only && (dl->Flags & ImDrawListFlags_AntiAliasedFill))
      DropInside(dl, first_index, int(pts.size()));
    else
      BalanceFill(dl, first_index, int(pts.size()));
    dl->Flags = flags;
    return 0;
  }
  // A textured fan: ImGui has no textured polygon call, so write the vertices ourselves.
  SetWay(dl, Way::Textured);
  dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)));
  const int n = int(c.count);
  dl->PrimReserve((n - 2) * 3, n);
  const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) {
    const HudPoint& hp = list.points[c.first + uint32_t(reverse ? n - 1 - i : i)];
    dl->PrimWriteVtx({hp.pos.x, hp.pos.y}, {hp.uv.x, hp.uv.y}, colour);
  }
  hud::ForEachBalancedTriangle(n, [&](int a, int b, int c) {
    dl->PrimWriteIdx(ImDrawIdx(base + a));
    dl->PrimWriteIdx(ImDrawIdx(base + b));
    dl->PrimWriteIdx(ImDrawIdx(base + c));
  });
  dl->PopTextureID();
  return tex->id;
}

static_assert(sizeof(ImDrawIdx) == sizeof(unsigned short), "the batched indices are 16-bit");

void HudRenderer::Batch(const ImDrawList* dl) {
  batched_for_ = nullptr;
  runs_.clear();
  batched_indices_.clear();
  // Meshes past 65,536 vertices count their indices from a later vertex: drawn as listed.
  if (dl->_CmdHeader.VtxOffset != 0 || pieces_.empty()) return;
  boxes_.clear();
  kinds_.clear();
  for (const Piece& p : pieces_) {
    // The box of the vertices its triangles use.
    hud::HudBox box{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    for (int i = p.first_index; i < p.end_index; ++i) {
      const ImVec2 v = dl->VtxBuffer.Data[dl->IdxBuffer.Data[i]].pos;
      box.lo = glm::min(box.lo, Vec2(v.x, v.y));
      box.hi = glm::max(box.hi, Vec2(v.x, v.y));
    }
    boxes_.push_back(box);
    kinds_.push_back(p.way == Way::Plain ? -1 : int(p.texture));
  }
  hud::BatchOrder(boxes_, kinds_, order_);
  batched_indices_.reserve(size_t(dl->IdxBuffer.Size));
  for (int k : order_) {
    const Piece& p = pieces_[size_t(k)];
    if (runs_.empty() || runs_.back().way != p.way || runs_.back().texture != p.texture)
      runs_.push_back({p.way, p.texture, int(batched_indices_.size()), 0});
    batched_indices_.insert(batched_indices_.end(), dl->IdxBuffer.Data + p.first_index,
                            dl->IdxBuffer.Data + p.end_index);
    runs_.back().count += p.end_index - p.first_index;
  }
  batched_for_ = dl;
}

bool HudRenderer::EnsurePrograms() {
  if (plain_program_ && textured_program_) return true;
  if (gl_failed_) return false;
  GlProgram plain, textured;
  const std::string vertex =
      std::string(kPremultiplied ? "#define PREMULTIPLIED 1\n" : "") + kHudVertex;
  if (!plain.Build("hud plain", vertex, kHudPlain) ||
      !textured.Build("hud textured", vertex, kHudTextured)) {
    plain.Release();
    textured.Release();
    gl_failed_ = true;
    return false;
  }
  plain_program_ = plain.id();
  textured_program_ = textured.id();
  plain_proj_ = glGetUniformLocation(plain_program_, "u_proj");
  textured_proj_ = glGetUniformLocation(textured_program_, "u_proj");
  textured_sampler_ = glGetUniformLocation(textured_program_, "u_tex");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  return true;
}

void HudRenderer::Render(const ImDrawData* data) {
  rendered_vertices_ = 0;
  if (!data || data->CmdListsCount == 0 || !EnsurePrograms()) return;
  const float l = data->DisplayPos.x, r = l + data->DisplaySize.x;
  const float t = data->DisplayPos.y, b = t + data->DisplaySize.y;
  if (!(r > l) || !(b > t)) return;
  // The projection ImGui's backend uses, so every vertex lands on the same pixel.
  const float proj[4][4] = {{2.0f / (r - l), 0, 0, 0},
                            {0, 2.0f / (t - b), 0, 0},
                            {0, 0, -1, 0},
                            {(r + l) / (l - r), (t + b) / (b - t), 0, 1}};
  GLint last_program = 0, last_vao = 0, last_buffer = 0, last_texture = 0, last_active = 0;
  GLint last_src_rgb = 0, last_dst_rgb = 0, last_src_alpha = 0, last_dst_alpha = 0;
  GLint last_eq_rgb = 0, last_eq_alpha = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &last_src_rgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &last_dst_rgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &last_src_alpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &last_dst_alpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &last_eq_rgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &last_eq_alpha);
  glGetIntegerv(GL_CURRENT_PROGRAM, &last_program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &last_vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_buffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &last_active);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
  const GLboolean last_blend = glIsEnabled(GL_BLEND), last_cull = glIsEnabled(GL_CULL_FACE),
                  last_depth = glIsEnabled(GL_DEPTH_TEST),
                  last_scissor = glIsEnabled(GL_SCISSOR_TEST),
                  last_stencil = glIsEnabled(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glBlendEquation(GL_FUNC_ADD);
  if (kPremultiplied)
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(plain_program_);
  glUniformMatrix4fv(plain_proj_, 1, GL_FALSE, &proj[0][0]);
  glUseProgram(textured_program_);
  glUniformMatrix4fv(textured_proj_, 1, GL_FALSE, &proj[0][0]);
  glUniform1i(textured_sampler_, 0);
  glBindVertexArray(GLuint(vao_));
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // Lists drawn by ImGui's backend elsewhere start blended and textured: so do ours.
  Way way = Way::Textured;
  GLuint bound_texture = 0;
  glEnable(GL_BLEND);
  auto use = [&](Way w) { glUseProgram(w == Way::Textured ? textured_program_ : plain_program_); };
  use(way);
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    rendered_vertices_ += list->VtxBuffer.Size;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    // The list Draw filled goes in its batched order, a draw per run.
    if (list == batched_for_ && int(batched_indices_.size()) == list->IdxBuffer.Size) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   GLsizeiptr(batched_indices_.size()) * GLsizeiptr(sizeof(ImDrawIdx)),
                   batched_indices_.data(), GL_STREAM_DRAW);
      SetAttributes(0);
      for (const Run& run : runs_) {
        if (run.way != way) {
          way = run.way;
          use(way);
        }
        if (way == Way::Textured && run.texture != bound_texture) {
          glBindTexture(GL_TEXTURE_2D, run.texture);
          bound_texture = run.texture;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(run.count),
                       sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(run.first) * sizeof(ImDrawIdx)));
      }
      continue;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 GLsizeiptr(list->IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    unsigned vtx_offset = ~0u;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback == &WayMarker) {
        way = Way(static_cast<int>(reinterpret_cast<intptr_t>(cmd.UserCallbackData)));
        use(way);
        continue;
      }
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      if (cmd.VtxOffset != vtx_offset) {
        // Meshes past 65,536 vertices go in parts: the attributes start at the part's first.
        vtx_offset = cmd.VtxOffset;
        SetAttributes(vtx_offset);
      }
      if (way == Way::Textured) {
        const GLuint tex = GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID()));
        if (tex != bound_texture) glBindTexture(GL_TEXTURE_2D, tex);
        bound_texture = tex;
      }
      glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount),
                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(cmd.IdxOffset) * sizeof(ImDrawIdx)));
    }
  }
  glUseProgram(GLuint(last_program));
  glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
  glActiveTexture(GLenum(last_active));
  glBindVertexArray(GLuint(last_vao));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(last_buffer));
  auto restore = [](GLenum cap, GLboolean on) {
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  };
  glBlendEquationSeparate(GLenum(last_eq_rgb), GLenum(last_eq_alpha));
  glBlendFuncSeparate(GLenum(last_src_rgb), GLenum(last_dst_rgb), GLenum(last_src_alpha),
                      GLenum(last_dst_alpha));
  restore(GL_BLEND, last_blend);
  restore(GL_CULL_FACE, last_cull);
  restore(GL_DEPTH_TEST, last_depth);
  restore(GL_SCISSOR_TEST, last_scissor);
  restore(GL_STENCIL_TEST, last_stencil);
}

}  // namespace wk
