#include "platform/render/HudRenderer.h"

#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/render/Gl.h"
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

// Text sizes of the HUD in canvas units, from small labels to the largest titles; a text is drawn
// from the next larger font, scaled down.
constexpr float kFontBases[] = {18, 26, 38, 56, 88};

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
  auto add = [&](std::vector<unsigned char>& data, float px) -> ImFont* {
    if (data.empty()) return nullptr;
    return io.Fonts->AddFontFromMemoryTTF(data.data(), int(data.size()), px, &cfg, GlyphRanges());
  };
  for (float px : FontSizes(scale)) {
    ImFont* r = add(sans, px);
    ImFont* b = add(bold, px);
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
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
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
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, web->width, web->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   web->rgba.data());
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
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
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

void HudRenderer::Draw(const HudList& list, ImDrawList* dl) {
  std::vector<ImVec2> pts;
  for (const HudCommand& c : list.commands) {
    if (c.kind == HudCommand::Kind::Text) {
      DrawText(dl, c);
      continue;
    }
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
      dl->AddPolyline(pts.data(), int(pts.size()), colour, ImDrawFlags_Closed, c.thickness);
      continue;
    }
    const Texture* tex = c.sprite.empty() ? nullptr : Sprite(c.sprite);
    if (!tex) {
      const ImDrawListFlags flags = dl->Flags;
      if (c.joined) dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
      dl->AddConvexPolyFilled(pts.data(), int(pts.size()), colour);
      dl->Flags = flags;
      continue;
    }
    // A textured fan: ImGui has no textured polygon call, so write the vertices ourselves.
    dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)));
    const int n = int(c.count);
    dl->PrimReserve((n - 2) * 3, n);
    const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i) {
      const HudPoint& hp = list.points[c.first + uint32_t(reverse ? n - 1 - i : i)];
      dl->PrimWriteVtx({hp.pos.x, hp.pos.y}, {hp.uv.x, hp.uv.y}, colour);
    }
    for (int i = 1; i + 1 < n; ++i) {
      dl->PrimWriteIdx(base);
      dl->PrimWriteIdx(ImDrawIdx(base + i));
      dl->PrimWriteIdx(ImDrawIdx(base + i + 1));
    }
    dl->PopTextureID();
  }
}

}  // namespace wk
