// The panel font and its character cell.
#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <memory>

#include "player/window/panels/panels.h"

namespace taktor::window {
namespace {

constexpr int kPanelFontPixels = 15;

// The family fontconfig picks for a fixed-pitch face with Japanese glyphs, or "" when the face
// it would pick has none.
QString JapaneseMonospaceFamily() {
  QString family;
  if (FcInit() == FcFalse) {
    return family;
  }
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace:lang=ja"));
  if (pattern == nullptr) {
    return family;
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match is the nearest face, not necessarily one with Japanese, which is why its language
  // set is checked below before the family is used.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return family;
  }
  // Both pointers refer to data inside `match`: they are not freed here, and the name must be
  // copied into the QString before the pattern is destroyed.
  FcLangSet* languages = nullptr;
  FcChar8* name = nullptr;
  if (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
      FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual &&
      FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    family = QString::fromUtf8(reinterpret_cast<const char*>(name));
  }
  FcPatternDestroy(match);
  return family;
}

}  // namespace

// Fills in the cell size that the panels lay themselves out by. An existing font is kept and only
// measured again, so `ownFont` matters just when a font has to be made. Without `create` the font
// is dropped but the cell size stays as it was.
bool LoadPanelFont(PanelState& panels, bool create, bool ownFont) {
  if (!create) {
    panels.font.reset();
    return true;
  }
  if (panels.font == nullptr) {
    std::shared_ptr<QFont> font;
    const QString family = ownFont ? JapaneseMonospaceFamily() : QString();
    if (!family.isEmpty()) {
      font = std::make_unique<QFont>(family);
    } else {
      font = std::make_unique<QFont>(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    // A size in pixels keeps the cell from changing with the screen's DPI setting.
    font->setPixelSize(kPanelFontPixels);
    font->setStyleHint(QFont::TypeWriter);
    font->setKerning(false);
    panels.font = std::move(font);
  }
  const QFontMetrics metrics(*panels.font);
  // One digit stands for the width of each character, which holds because a fixed-pitch face is
  // asked for.
  panels.cellWidth = static_cast<int16_t>(metrics.horizontalAdvance(QLatin1Char('9')));
  panels.cellHeight = static_cast<int16_t>(metrics.height());
  return panels.cellWidth > 0 && panels.cellHeight > 0;
}

const QFont& PanelFont(const PanelState& panels) {
  static const QFont fallback;
  return panels.font != nullptr ? *panels.font : fallback;
}

// The half is rounded down: a cell height of 17 gives 17 + 8 = 25.
int OneAndHalfCells(const PanelState& panels) {
  return panels.cellHeight + panels.cellHeight / 2;
}

}  // namespace taktor::window
