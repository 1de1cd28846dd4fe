/*
 * Turns a lightweight markup text into HTML. The constructor normalizes line ends and tabs, splits
 * the text into FLines and records in FTopHeading the fewest "#" of any heading outside fenced
 * blocks. Build then walks the lines and hands each to one block rule (fenced code, heading, rule,
 * table, quotation, list item, list continuation, paragraph), appending to FOut. Paragraph lines
 * wait in FParagraph and FBreakAfter until a blank line or another block flushes them, and FLists
 * holds the open lists as a stack. Quotations recurse through a new builder one depth deeper, up
 * to MaxQuoteDepth; Build clears its state first, so it can run again.
 */
#include "service/uMessageHtmlBuilder.h"

#include "service/uAppMessageText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A line whose left-trimmed text starts with this opens or closes a code block, both in the
// constructor's heading scan and in Build and CodeBlock, so the two agree on what is code.
const QString KFence = QStringLiteral("```");

// Trimming drops every character up to U+0020, as the markup defines it.
QStringView TrimLeft(QStringView AText) {
  // Control characters count as blanks too: "\x01 a" trims to "a".
  qsizetype at = 0;
  while (at < AText.size() && AText[at].unicode() <= 0x20) ++at;
  return AText.mid(at);
}

QStringView TrimRight(QStringView AText) {
  qsizetype size = AText.size();
  while (size > 0 && AText[size - 1].unicode() <= 0x20) --size;
  return AText.left(size);
}

QString Trim(QStringView AText) { return TrimLeft(TrimRight(AText)).toString(); }

// The expressions of the block rules, one set per thread.
struct TBlockExpressions {
  // Only the run of "#" and one blank after it are checked here; HeadingText takes the rest apart.
  QRegularExpression TopHeading{QStringLiteral(R"(^(#{1,6})\s)")};
  QRegularExpression Rule{QStringLiteral(R"(^(-{3,}|\*{3,}|_{3,})$)")};
  // Group 1 is the indent, 2 the marker, 3 the text: "  3) a" gives "  ", "3)" and "a".
  QRegularExpression ListItem{QStringLiteral(R"(^(\s*)([-*+]|\d{1,3}[.)])\s+(.*)$)")};
  // Every cell needs at least three "-", with optional ":" at either end and optional outer "|",
  // as in "|:---|---:|".
  QRegularExpression Separator{QStringLiteral(R"(^\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?$)")};
  // "-1 234,50" and "12,5 %" match: digits with spaces, no-break spaces or dots between them, an
  // optional decimal comma and an optional suffix.
  QRegularExpression Number{QStringLiteral(R"(^[-+]?\d[\d\s\x{00A0}.]*(,\d+)?\s*(z\x{0142}|PLN|%)?$)")};
};

const TBlockExpressions& Expressions() {
  // Each thread builds its set once, on its first call, and reuses it after that.
  thread_local const TBlockExpressions expressions;
  return expressions;
}

// White space as the expressions' \s knows it (no Unicode properties).
bool IsSpace(QChar AChar) {
  const char16_t code = AChar.unicode();
  return code == u' ' || (code >= u'\t' && code <= u'\r');
}

// Group 2 of "^(#{1,6})\s+(.*?)\s*#*$" on a line that has its run of ALevel "#" and a blank after it: the
// rest without trailing "#" and then without trailing white space. Worked out by hand, since the expression
// backtracks over a long run of trailing "#" once per character.
QString HeadingText(const QString& ALine, qsizetype ALevel) {
  // "##  Title ##" at level 2 starts at "T", drops the trailing "##" and then the blank, giving
  // "Title"; "## ##" gives an empty text.
  qsizetype start = ALevel;
  while (start < ALine.size() && IsSpace(ALine[start])) ++start;
  qsizetype end = ALine.size();
  while (end > start && ALine[end - 1] == QLatin1Char('#')) --end;
  while (end > start && IsSpace(ALine[end - 1])) --end;
  return ALine.mid(start, end - start);
}

bool StartsWithAny(QStringView AText, QStringView AChars) { return !AText.isEmpty() && AChars.contains(AText[0]); }

// The cells of a table row; "\|" is a "|" inside a cell.
QStringList RowCells(const QString& ARow) {
  QString row = Trim(ARow);
  // The first private-use character not present in the row stands in for escaped pipes during the
  // split and is turned back into "|" afterwards.
  QChar placeholder(0xE000);
  while (row.contains(placeholder)) placeholder = QChar(placeholder.unicode() + 1);
  row.replace(QLatin1String("\\|"), QString(placeholder));
  // Only one outer "|" is taken from each end: "|a|b|" gives "a" and "b", and "||" gives one empty
  // cell.
  if (row.startsWith(QLatin1Char('|'))) row.remove(0, 1);
  if (row.endsWith(QLatin1Char('|'))) row.chop(1);
  QStringList cells = row.split(QLatin1Char('|'), Qt::KeepEmptyParts);
  for (QString& cell : cells) cell = Trim(cell.replace(placeholder, QLatin1Char('|')));
  return cells;
}

// Read from a separator cell: ":---:" gives center, "---:" right, ":---" left, and "---" no
// alignment.
QString CellAlignment(const QString& ACell) {
  const bool left = ACell.startsWith(QLatin1Char(':'));
  const bool right = ACell.endsWith(QLatin1Char(':'));
  if (left && right) return QStringLiteral("center");
  if (right) return QStringLiteral("right");
  if (left) return QStringLiteral("left");
  return {};
}

} // namespace

TMessageHtmlBuilder::TMessageHtmlBuilder(const QString& AContent) : TMessageHtmlBuilder(AContent, 0) {}

// "\r\n" is replaced first so that it becomes one line feed, not two. A tab turns into four
// spaces, which counts as two list levels.
TMessageHtmlBuilder::TMessageHtmlBuilder(const QString& AContent, int ADepth) : FDepth(ADepth) {
  QString text = AContent;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\t'), QLatin1String("    "));
  FLines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
  // Toggled at each fence line, so that headings inside code blocks do not set FTopHeading.
  bool fenced = false;
  for (const QString& line : FLines) {
    const QStringView trimmed = TrimLeft(line);
    if (trimmed.startsWith(KFence)) {
      fenced = !fenced;
    } else if (!fenced && trimmed.startsWith(QLatin1Char('#'))) {
      const QRegularExpressionMatch match = Expressions().TopHeading.match(TrimRight(trimmed).toString());
      if (match.hasMatch()) FTopHeading = std::min(FTopHeading, static_cast<int>(match.capturedLength(1)));
    }
  }
}

QString TMessageHtmlBuilder::Build() {
  const TBlockExpressions& re = Expressions();
  FOut.clear();
  FParagraph.clear();
  FBreakAfter.clear();
  FLists.clear();
  qsizetype at = 0;
  while (at < FLines.size()) {
    const QString& line = FLines[at];
    const QStringView right = TrimRight(line);
    QString trimmed = Trim(right);
    // The number of leading blanks, since right already lacks trailing ones.
    const qsizetype indent = right.size() - trimmed.size();
    if (trimmed.isEmpty()) {
      FlushParagraph();
      ++at;
      continue;
    }
    if (trimmed.startsWith(KFence)) {
      FlushParagraph();
      CloseListsDownTo(0);
      at = CodeBlock(at);
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('#'))) {
      // "^(#{1,6})\s+(.*?)\s*#*$" matches exactly where its start does: the rest always fits.
      const QRegularExpressionMatch heading = re.TopHeading.match(trimmed);
      if (heading.hasMatch()) {
        FlushParagraph();
        CloseListsDownTo(0);
        const qsizetype hashes = heading.capturedLength(1);
        // The shallowest heading becomes h2. With FTopHeading 1, "#" gives h2 and "###" h4; with
        // FTopHeading 2, "##" gives h2. The level is capped at 6.
        const int level = std::min(6, static_cast<int>(hashes) - FTopHeading + 2);
        FOut += QStringLiteral("<h%1>").arg(level) + TAppMessageText::InlineHtml(HeadingText(trimmed, hashes)) +
                QStringLiteral("</h%1>\n").arg(level);
        ++at;
        continue;
      }
    }
    // The first-character test keeps the expression off most lines.
    if (StartsWithAny(trimmed, u"-*_") && re.Rule.match(trimmed).hasMatch()) {
      FlushParagraph();
      CloseListsDownTo(0);
      FOut += QStringLiteral("<hr>\n");
      ++at;
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('|'))) {
      FlushParagraph();
      CloseListsDownTo(0);
      at = Table(at);
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('>'))) {
      FlushParagraph();
      CloseListsDownTo(0);
      at = Quotation(at);
      continue;
    }
    if (StartsWithAny(trimmed, u"-*+0123456789")) {
      // Matched on the untrimmed start of the line, so that group 1 measures the indent.
      const QRegularExpressionMatch item = re.ListItem.match(right.toString());
      if (item.hasMatch()) {
        FlushParagraph();
        const QStringView marker = item.capturedView(2);
        const QString tag = StartsWithAny(marker, u"-*+") ? QStringLiteral("ul") : QStringLiteral("ol");
        ListItem(item.capturedLength(1), tag, item.captured(3));
        ++at;
        continue;
      }
    }
    // An indented line after a list item, with no paragraph waiting, joins the open item's text
    // after a space.
    if (!FLists.isEmpty() && indent > 0 && FParagraph.isEmpty()) {
      FOut += QLatin1Char(' ') + TAppMessageText::InlineHtml(trimmed);
      ++at;
      continue;
    }
    // A line without indent that reaches this point closes every list and then joins the
    // paragraph.
    CloseListsDownTo(0);
    const bool backslash = trimmed.endsWith(QLatin1Char('\\'));
    // The untrimmed line is tested for two trailing spaces, so a trailing tab also counts. The
    // backslash itself is removed.
    const bool hardBreak = line.endsWith(QLatin1String("  ")) || backslash;
    if (backslash) trimmed = TrimRight(QStringView(trimmed).chopped(1)).toString();
    FParagraph.append(trimmed);
    FBreakAfter.append(hardBreak);
    ++at;
  }
  FlushParagraph();
  CloseListsDownTo(0);
  return FOut;
}

void TMessageHtmlBuilder::FlushParagraph() {
  if (FParagraph.isEmpty()) return;
  FOut += QStringLiteral("<p>");
  for (qsizetype i = 0; i < FParagraph.size(); ++i) {
    // The flag of the line before decides the separator; the last line's flag is never read.
    if (i > 0) FOut += FBreakAfter[i - 1] ? QStringLiteral("<br>") : QStringLiteral(" ");
    FOut += TAppMessageText::InlineHtml(FParagraph[i]);
  }
  FOut += QStringLiteral("</p>\n");
  FParagraph.clear();
  FBreakAfter.clear();
}

void TMessageHtmlBuilder::CloseListsDownTo(qsizetype ACount) {
  while (FLists.size() > ACount) {
    // ListItem leaves its <li> open, so each closed list ends its item too.
    FOut += QStringLiteral("</li></") + FLists.last() + QStringLiteral(">\n");
    FLists.removeLast();
  }
}

// Two spaces of indent make one level; an item is at most one level deeper than the open lists.
void TMessageHtmlBuilder::ListItem(qsizetype AIndent, const QString& ATag, const QString& AText) {
  // With one open list, an indent of 6 gives min(3, 1) = 1, a new nested list. An indent of 0
  // under two lists gives depth 0: the inner list closes and, with the same tag, the next item
  // follows.
  const qsizetype depth = std::min<qsizetype>(AIndent / 2, FLists.size());
  CloseListsDownTo(depth + 1);
  // A change between "ul" and "ol" at the same level closes that list and opens the other kind.
  if (FLists.size() == depth + 1 && FLists.last() != ATag) CloseListsDownTo(depth);
  if (FLists.size() == depth + 1) {
    FOut += QStringLiteral("</li>\n<li>");
  } else {
    FOut += QLatin1Char('<') + ATag + QStringLiteral(">\n<li>");
    FLists.append(ATag);
  }
  FOut += TAppMessageText::InlineHtml(AText);
}

// The rest of the opening fence line is ignored; without a closing fence the block runs to the end.
qsizetype TMessageHtmlBuilder::CodeBlock(qsizetype AAt) {
  FOut += QStringLiteral("<pre>");
  qsizetype at = AAt + 1;
  // Code lines are escaped, not converted inline. The closing fence line is skipped by the return
  // value.
  for (; at < FLines.size() && !TrimLeft(FLines[at]).startsWith(KFence); ++at)
    FOut += TAppMessageText::HtmlEscape(FLines[at]) + QLatin1Char('\n');
  FOut += QStringLiteral("</pre>\n");
  return at < FLines.size() ? at + 1 : at;
}

// The quoted lines without their first ">" are converted as a text of their own, one level deeper.
qsizetype TMessageHtmlBuilder::Quotation(qsizetype AAt) {
  QString joined;
  qsizetype at = AAt;
  for (; at < FLines.size(); ++at) {
    // The quotation ends at the first line that does not start with ">"; one space after the ">"
    // is dropped.
    QStringView quoted = TrimLeft(FLines[at]);
    if (!quoted.startsWith(QLatin1Char('>'))) break;
    quoted = quoted.mid(1);
    if (quoted.startsWith(QLatin1Char(' '))) quoted = quoted.mid(1);
    joined += quoted;
    joined += QLatin1Char('\n');
  }
  FOut += QStringLiteral("<blockquote>");
  if (FDepth < MaxQuoteDepth) {
    // Nested ">" lines become quotations one depth further down in the inner build.
    FOut += TMessageHtmlBuilder(joined, FDepth + 1).Build();
  } else {
    // Bounded, so that no text of ">" runs the stack out.
    // Each line feed as "<br>", in one pass: a replace would move the rest of the text per line feed.
    FOut += QStringLiteral("<p>");
    const QStringList lines = joined.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) FOut += QStringLiteral("<br>");
      FOut += TAppMessageText::HtmlEscape(lines[i]);
    }
    FOut += QStringLiteral("</p>");
  }
  FOut += QStringLiteral("</blockquote>\n");
  return at;
}

qsizetype TMessageHtmlBuilder::Table(qsizetype AAt) {
  qsizetype end = AAt;
  while (end < FLines.size() && TrimLeft(FLines[end]).startsWith(QLatin1Char('|'))) ++end;
  // A header needs a second row that matches Separator. That row supplies the alignments and is
  // left out of the body.
  const bool header = end - AAt > 1 && Expressions().Separator.match(Trim(FLines[AAt + 1])).hasMatch();
  QStringList alignments;
  if (header)
    for (const QString& cell : RowCells(FLines[AAt + 1])) alignments.append(CellAlignment(cell));
  // Columns beyond the separator's cells get no alignment.
  const auto alignment = [&](qsizetype AColumn) { return AColumn < alignments.size() ? alignments[AColumn] : QString(); };
  FOut += QStringLiteral("<table>\n");
  if (header) {
    FOut += QStringLiteral("<thead><tr>");
    const QStringList cells = RowCells(FLines[AAt]);
    for (qsizetype k = 0; k < cells.size(); ++k) TableCell(QStringLiteral("th"), cells[k], alignment(k));
    FOut += QStringLiteral("</tr></thead>\n");
  }
  FOut += QStringLiteral("<tbody>\n");
  for (qsizetype row = header ? AAt + 2 : AAt; row < end; ++row) {
    FOut += QStringLiteral("<tr>");
    const QStringList cells = RowCells(FLines[row]);
    for (qsizetype k = 0; k < cells.size(); ++k) TableCell(QStringLiteral("td"), cells[k], alignment(k));
    FOut += QStringLiteral("</tr>\n");
  }
  FOut += QStringLiteral("</tbody></table>\n");
  return end;
}

void TMessageHtmlBuilder::TableCell(const QString& ATag, const QString& AText, const QString& AAlign) {
  QString attribute;
  if (!AAlign.isEmpty()) {
    attribute = QStringLiteral(" style=\"text-align:") + AAlign + QLatin1Char('"');
  } else if (ATag == QLatin1String("td") && Expressions().Number.match(AText).hasMatch()) {
    attribute = QStringLiteral(" class=\"num\"");
  }
  FOut += QLatin1Char('<') + ATag + attribute + QLatin1Char('>') + TAppMessageText::InlineHtml(AText) +
          QStringLiteral("</") + ATag + QLatin1Char('>');
}
