/*
 * Tests for the SVG icon set, button glyphs, the SVG picture widget, the logo and Qt's Polish
 * translations. Each icon's SVG text is checked against a fixed header and a colour-class rule,
 * then rendered at several sizes and compared with the pixmaps of its QIcon. OpaquePixels counts
 * pixels with nonzero alpha and is used as proof that a picture was actually drawn.
 */
#include "ui/uAppIcons.h"
#include "ui/uAppLanguage.h"
#include "uUiTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

namespace {

// Every icon's SVG must begin with exactly this prologue: a 32 by 32 viewBox and a style sheet
// defining the five colour classes.
const QString KHeader = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">\n"
    "<style type=\"text/css\">.Black{fill:#727272;}.Blue{fill:#1177D7;}.Red{fill:#D11C1C;}"
    ".Green{fill:#039C23;}.Yellow{fill:#FFB115;}</style>\n");

int OpaquePixels(const QImage& AImage) {
  int count = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) count += qAlpha(AImage.pixel(x, y)) > 0;
  return count;
}

class AppIconsTest : public TUiTest {};

// Each icon must start with the header, end with the closing svg tag and have no inline fill.
// Every class attribute must name one of the five classes, and the icon must render with a 32 by
// 32 viewBox. All texts must differ, and the first index past the last gives an empty text.
TEST_F(AppIconsTest, EveryIconIsADistinctDocumentColouredOnlyThroughTheFiveClasses) {
  static const QRegularExpression classAttr(QStringLiteral("class=\"([^\"]*)\""));
  const QSet<QString> classes = {QStringLiteral("Black"), QStringLiteral("Blue"), QStringLiteral("Red"),
                                 QStringLiteral("Green"), QStringLiteral("Yellow")};
  QSet<QString> texts;
  for (int i = 0; i < AppIconCount; ++i) {
    const auto icon = static_cast<TAppIcon>(i);
    const QString svg = TAppIcons::SvgText(icon);
    SCOPED_TRACE(i);
    EXPECT_TRUE(svg.startsWith(KHeader));
    EXPECT_TRUE(svg.trimmed().endsWith(QStringLiteral("</svg>")));
    // A fill rule of its own makes Qt drop the class colour and draw the shape black.
    EXPECT_FALSE(svg.contains(QStringLiteral("fill-rule"))) ;
    EXPECT_FALSE(svg.contains(QStringLiteral("fill=")));
    const QString body = svg.mid(KHeader.size());
    int shapes = 0;
    for (const auto& match : classAttr.globalMatch(body)) {
      ++shapes;
      EXPECT_TRUE(classes.contains(match.captured(1))) << match.captured(1).toStdString();
    }
    // The number of class attributes must equal the number of path, circle, rect and ellipse
    // elements, so every shape carries exactly one colour class.
    EXPECT_EQ(shapes, body.count(QStringLiteral("<path")) + body.count(QStringLiteral("<circle")) +
                          body.count(QStringLiteral("<rect")) + body.count(QStringLiteral("<ellipse")));
    QSvgRenderer renderer(svg.toUtf8());
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 32, 32));
    texts.insert(svg);
  }
  EXPECT_EQ(texts.size(), AppIconCount);
  EXPECT_TRUE(TAppIcons::SvgText(static_cast<TAppIcon>(AppIconCount)).isEmpty());
}

// At 16, 32 and 48 pixels each picture must fill more than an eighth of its area. The QIcon pixmap
// must equal CreateImage pixel for pixel, so the icon is rendered at each size rather than scaled.
TEST_F(AppIconsTest, IconsAreDrawnAnewAtEachSize) {
  for (TAppIcon icon : {aiInfo, aiSave, aiWarning, aiRecordCardMunicipal}) {
    const QIcon vector = TAppIcons::Icon(icon);
    for (int size : {16, 32, 48}) {
      const QImage drawn = TAppIcons::CreateImage(icon, size).toImage();
      ASSERT_EQ(drawn.size(), QSize(size, size));
      EXPECT_GT(OpaquePixels(drawn), size * size / 8) << icon << " at " << size;
      EXPECT_EQ(vector.pixmap(size, size).toImage().convertToFormat(drawn.format()), drawn) << icon << " at " << size;
    }
  }
  // At a device ratio of 2.0 a 16-pixel image is 32 by 32 physical pixels and 16 by 16 logical
  // ones.
  const QPixmap sharp = TAppIcons::CreateImage(aiOk, 16, 2.0);
  EXPECT_EQ(sharp.size(), QSize(32, 32));
  EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

TEST_F(AppIconsTest, GlyphSizesAndProportionalImages) {
  // The theme must be set up first, since glyph sizes are given in design pixels of the program
  // font.
  TAppTheme::Initialize();  // glyph sizes are design pixels of the program font
  QPushButton button;
  TAppIcons::LoadGlyph(&button, aiOk, 16);
  EXPECT_EQ(button.iconSize(), QSize(16, 16));
  TAppIcons::LoadGlyph(&button, aiOk, 32);
  EXPECT_EQ(button.iconSize(), QSize(32, 32));
  EXPECT_FALSE(button.icon().isNull());

  // In a frame wider than tall the picture stays square, centred.
  TAppSvgImage image;
  image.SetIcon(aiError);
  image.resize(96, 48);
  const QImage shot = image.grab().toImage();
  // A square picture centred in a 96 by 48 frame spans about x = 24 to 72. Pixels that are
  // transparent or match the window colour are ignored while searching for its edges.
  int left = 96, right = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qAlpha(shot.pixel(x, y)) > 0 && shot.pixel(x, y) != image.palette().color(QPalette::Window).rgba()) {
        left = qMin(left, x);
        right = qMax(right, x);
      }
  EXPECT_GE(left, 24);
  EXPECT_LE(right, 72);
  EXPECT_GT(right - left, 30);
}

TEST_F(AppIconsTest, LogoIsA128PixelPicture) {
  const QPixmap logo = TAppLogo::CreateImage();
  EXPECT_EQ(logo.size(), QSize(128, 128));
  EXPECT_GT(OpaquePixels(logo.toImage()), 128 * 64);
  EXPECT_EQ(TAppLogo::CreateImage(64, 2.0).size(), QSize(128, 128));
  EXPECT_THROW(TAppLogo::CreateImage(0), EAppImageError);
}

TEST_F(AppIconsTest, QtOwnTextsAreInPolish) {
  // A second install also reports success.
  ASSERT_TRUE(TAppLanguage::InstallQtTranslations());
  EXPECT_TRUE(TAppLanguage::InstallQtTranslations());
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("S&kopiuj"));
  // Besides Qt's own texts, the default locale must be Polish; the month name checked is its
  // genitive form.
  EXPECT_EQ(QLocale().language(), QLocale::Polish);
  EXPECT_EQ(QLocale().monthName(3), QStringLiteral("marca"));
}

}  // namespace
