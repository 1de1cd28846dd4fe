#include "service/uAppMessageText.h"

#include "service/uMessageHtmlBuilder.h"

#include <QLocale>
#include <QRegularExpression>

#include <functional>

namespace {

const QString KAccented = QString::fromUtf8("ąćęłńóśźżäöüéèáíúýčřšžťďňôůë");
const QString KPlain = QStringLiteral("acelnoszzaoueeaiuycrsztdnoue");

constexpr QChar KMarkStart = QChar(0x0001);
constexpr QChar KMarkEnd = QChar(0x0002);

// Replaces every match of the expression by what the function makes of it.
QString ReplaceEach(const QString& AText, const QRegularExpression& AExpression,
                    const std::function<QString(const QRegularExpressionMatch&)>& AMake) {
  QString out;
  qsizetype done = 0;
  for (auto it = AExpression.globalMatch(AText); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(AText).mid(done, match.capturedStart() - done);
    out += AMake(match);
    done = match.capturedEnd();
  }
  if (done == 0) return AText;
  out += QStringView(AText).mid(done);
  return out;
}

// Finished pieces of HTML set aside behind marks (U+0001, index, U+0002) so later steps leave them alone.
class TKeptPieces {
public:
  QString Keep(const QString& APiece) {
    FPieces.append(Restore(APiece));
    return KMarkStart + QString::number(FPieces.size() - 1) + KMarkEnd;
  }

  QString Restore(const QString& AText) const {
    if (FPieces.isEmpty() || !AText.contains(KMarkStart)) return AText;
    QString out;
    out.reserve(AText.size());
    qsizetype at = 0;
    while (at < AText.size()) {
      const qsizetype start = AText.indexOf(KMarkStart, at);
      if (start < 0) break;
      const qsizetype end = AText.indexOf(KMarkEnd, start + 1);
      bool ok = false;
      const qsizetype index = end < 0 ? -1 : QStringView(AText).mid(start + 1, end - start - 1).toLongLong(&ok);
      if (!ok || index < 0 || index >= FPieces.size()) {
        out += QStringView(AText).mid(at, start + 1 - at);
        at = start + 1;
        continue;
      }
      out += QStringView(AText).mid(at, start - at);
      out += FPieces[index];
      at = end + 1;
    }
    out += QStringView(AText).mid(at);
    return out;
  }

private:
  QStringList FPieces;
};

// White space and word characters as the expressions' \s and \w know them (no Unicode properties).
bool IsSpace(QChar AChar) {
  const char16_t code = AChar.unicode();
  return code == u' ' || (code >= u'\t' && code <= u'\r');
}

bool IsWordOrStar(QChar AChar) {
  const char16_t code = AChar.unicode();
  return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9') ||
         code == u'_' || code == u'*';
}

// The end of the last "**" that can close bold text (a non-blank before it), -1 when there is none.
qsizetype LastBoldClose(const QString& AText) {
  for (qsizetype at = AText.size() - 2; at >= 1; --at)
    if (AText[at] == QLatin1Char('*') && AText[at + 1] == QLatin1Char('*') && !IsSpace(AText[at - 1])) return at + 2;
  return -1;
}

// The end of the last "*" that can close italic text (a non-blank before it, no word character or "*" after it).
qsizetype LastItalicClose(const QString& AText) {
  for (qsizetype at = AText.size() - 1; at >= 1; --at)
    if (AText[at] == QLatin1Char('*') && !IsSpace(AText[at - 1]) && (at + 1 == AText.size() || !IsWordOrStar(AText[at + 1])))
      return at + 1;
  return -1;
}

// Replaces the matches of an emphasis expression. No match ends past the last possible close, so the
// text after it is left out of the search: otherwise every unclosed opener there scans to the end, which
// is quadratic in the line. The lookahead at the cut sees the end of the text, which the close passes anyway.
void ReplaceUpToLastClose(QString& AText, const QRegularExpression& AExpression, qsizetype AEnd, const QString& AAfter) {
  if (AEnd < 0) return;
  QString head = AText.left(AEnd);
  head.replace(AExpression, AAfter);
  head.append(QStringView(AText).mid(AEnd));
  AText = head;
}

QString LinkHtml(const QString& AAddress, const QString& AText) {
  return QStringLiteral("<a href=\"") + AAddress + QStringLiteral("\">") + AText + QStringLiteral("</a>");
}

} // namespace

QString TAppMessageText::Fold(const QString& AText) {
  static const QLocale Polish(QLocale::Polish, QLocale::Poland);
  QString out = Polish.toLower(AText);
  for (QChar& C : out) {
    if (C.unicode() < 0x80) continue;
    const qsizetype at = KAccented.indexOf(C);
    if (at >= 0) C = KPlain.at(at);
  }
  return out;
}

QString TAppMessageText::SearchText(const TAppMessage& AMessage) {
  return Fold(AMessage.Title + QLatin1Char(' ') + AMessage.Category + QLatin1Char(' ') + AMessage.Content);
}

QStringList TAppMessageText::SearchWords(const QString& AQuery) {
  QString text = Fold(AQuery);
  for (QChar& C : text) {
    const ushort code = C.unicode();
    if (code == '%' || code == '_' || code == '[' || code == ']' || code == '\t' || code == '\r' || code == '\n')
      C = QLatin1Char(' ');
  }
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString TAppMessageText::HtmlEscape(const QString& AText) {
  QString out;
  out.reserve(AText.size() + AText.size() / 8);
  for (const QChar C : AText) {
    switch (C.unicode()) {
    case '&': out += QLatin1String("&amp;"); break;
    case '<': out += QLatin1String("&lt;"); break;
    case '>': out += QLatin1String("&gt;"); break;
    case '"': out += QLatin1String("&quot;"); break;
    default: out += C;
    }
  }
  return out;
}

bool TAppMessageText::IsSafeLink(const QString& AAddress) {
  const QString address = AAddress.toLower();
  return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")) ||
         address.startsWith(QLatin1String("mailto:"));
}

QString TAppMessageText::InlineHtml(const QString& AText) {
  // One set per thread: the views convert on the main thread, the stores may on background tasks.
  thread_local const QRegularExpression escapes(QStringLiteral(R"(\\([\\`*_{}\[\]()#+\-.!|~]))"));
  thread_local const QRegularExpression code(QStringLiteral(R"(`([^`]+)`)"));
  thread_local const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(([^)\s]+)\))"));
  thread_local const QRegularExpression bare(QStringLiteral(R"(https?://[^\s<\x{0001}]+[^\s<\x{0001}.,;:!?)])"));
  thread_local const QRegularExpression bold(QStringLiteral(R"(\*\*(?=\S)(.+?)(?<=\S)\*\*)"));
  thread_local const QRegularExpression italic(QStringLiteral(R"((?<![\w*])\*(?=\S)(.+?)(?<=\S)\*(?![\w*]))"));

  QString text = AText;
  text.remove(KMarkStart).remove(KMarkEnd);
  text = HtmlEscape(text);
  TKeptPieces kept;
  // Each step runs only where its marker character occurs; the results are the same.
  if (text.contains(QLatin1Char('\\')))
    text = ReplaceEach(text, escapes, [&](const QRegularExpressionMatch& M) { return kept.Keep(M.captured(1)); });
  if (text.contains(QLatin1Char('`')))
    text = ReplaceEach(text, code, [&](const QRegularExpressionMatch& M) {
      return kept.Keep(QStringLiteral("<code>") + M.captured(1) + QStringLiteral("</code>"));
    });
  if (text.contains(QLatin1Char('[')))
    text = ReplaceEach(text, link, [&](const QRegularExpressionMatch& M) {
      const QString address = M.captured(2);
      return IsSafeLink(address) ? kept.Keep(LinkHtml(address, M.captured(1))) : M.captured(1);
    });
  if (text.contains(QLatin1String("http")))
    text = ReplaceEach(text, bare, [&](const QRegularExpressionMatch& M) {
      return kept.Keep(LinkHtml(M.captured(0), M.captured(0)));
    });
  if (text.contains(QLatin1Char('*'))) {
    ReplaceUpToLastClose(text, bold, LastBoldClose(text), QStringLiteral("<strong>\\1</strong>"));
    ReplaceUpToLastClose(text, italic, LastItalicClose(text), QStringLiteral("<em>\\1</em>"));
  }
  return kept.Restore(text);
}

QString TAppMessageText::ToHtml(const QString& AContent) { return TMessageHtmlBuilder(AContent).Build(); }

QString TAppMessageText::HtmlPage(const QString& ATitle, const QString& ADetails, const QString& AContent) {
  const QString title = HtmlEscape(ATitle);
  QString page = QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>") +
                 title + QStringLiteral("</title><style>") + QLatin1String(Stylesheet) +
                 QStringLiteral("</style></head><body>");
  if (!ATitle.isEmpty()) page += QStringLiteral("<h1>") + title + QStringLiteral("</h1>");
  if (!ADetails.isEmpty()) page += QStringLiteral("<div class=\"meta\">") + HtmlEscape(ADetails) + QStringLiteral("</div>");
  page += ToHtml(AContent);
  page += QStringLiteral("</body></html>");
  return page;
}
