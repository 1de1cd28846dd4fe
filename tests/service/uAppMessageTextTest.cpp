/*
 * Tests TAppMessageText, which turns a small markdown-like markup into HTML. They also cover its
 * page wrapper, stylesheet, folding, search words, link checks and the message array helpers.
 * ExpectHtml runs named tables of markup against expected HTML, so each case fixes one rule of the
 * dialect: paragraphs, headings shifted so the top one is h2, lists, tables with alignment and
 * numeric cells, fenced code, quotations, and inline markup with restricted links. Separate tests
 * bound nesting depth and running time so that hostile input cannot exhaust the stack or take
 * quadratic time.
 */
#include "service/uAppMessageText.h"
#include "service/uMessageHtmlBuilder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both strings are UTF-8 literals, converted by U.
struct THtmlCase {
  const char* Name;
  const char* Markup; // UTF-8
  const char* Html;   // UTF-8
};

QString U(const char* AText) { return QString::fromUtf8(AText); }

// The case name is streamed into the failure message so a failing row can be identified.
void ExpectHtml(std::initializer_list<THtmlCase> ACases) {
  for (const THtmlCase& c : ACases) EXPECT_EQ(TAppMessageText::ToHtml(U(c.Markup)), U(c.Html)) << c.Name;
}

} // namespace

TEST(TAppMessageText, Paragraphs) {
  // A single newline joins lines with a blank. Two trailing blanks or a trailing backslash force
  // <br>, and extra blank lines still give one paragraph break. CR and CR LF end lines, and a tab
  // becomes four blanks.
  ExpectHtml({
      {"two lines, one paragraph", "a\nb", "<p>a b</p>\n"},
      {"two spaces break", "a  \nb", "<p>a<br>b</p>\n"},
      {"backslash breaks and goes", "a \\\nb", "<p>a<br>b</p>\n"},
      {"blank line parts", "a\n\n\nb", "<p>a</p>\n<p>b</p>\n"},
      {"line ends and tabs", "a\r\nb\rc\td", "<p>a b c    d</p>\n"},
      {"empty text", "", ""},
      {"markup is escaped", "<b>&</b> \"x\"", "<p>&lt;b&gt;&amp;&lt;/b&gt; &quot;x&quot;</p>\n"},
  });
}

TEST(TAppMessageText, Headings) {
  // The shallowest heading level present becomes h2 and deeper ones shift by the same amount,
  // capped at h6. A blank is required after the '#' marks. Closing '#' marks drop only after a
  // blank. Headings inside fences do not count, so "### y" becomes h2. Three or more '-', '*' or
  // '_' make a rule; two dashes are text.
  ExpectHtml({
      {"the only heading becomes h2", "### Tytuł", "<h2>Tytuł</h2>\n"},
      {"one and two", "# A\n## B", "<h2>A</h2>\n<h3>B</h3>\n"},
      {"no blank after #", "#Tytuł", "<p>#Tytuł</p>\n"},
      {"trailing # dropped", "## Tytuł ##", "<h2>Tytuł</h2>\n"},
      {"at most h6", "# a\n###### f", "<h2>a</h2>\n<h6>f</h6>\n"},
      {"seven # are text", "# a\n####### b", "<h2>a</h2>\n<p>####### b</p>\n"},
      {"a # before the blank stays", "## a# #", "<h2>a#</h2>\n"},
      {"only # after the blank", "# ##", "<h2></h2>\n"},
      {"a fenced # does not count", "```\n# x\n```\n### y", "<pre># x\n</pre>\n<h2>y</h2>\n"},
      {"heading ends a paragraph and a list", "a\n- b\n# C", "<p>a</p>\n<ul>\n<li>b</li></ul>\n<h2>C</h2>\n"},
      {"rules", "a\n---\n***\n___\n--", "<p>a</p>\n<hr>\n<hr>\n<hr>\n<p>--</p>\n"},
  });
}

TEST(TAppMessageText, Lists) {
  // Extra indentation nests at most one level deeper, and a tab counts as indentation. Ordered
  // markers are '.' or ')' with up to three digits, and a change of marker type starts a new list.
  // A blank line keeps the list open, an indented line continues the item, and an unindented line
  // closes the list.
  ExpectHtml({
      {"nested item", "- a\n  - b\n- c", "<ul>\n<li>a<ul>\n<li>b</li></ul>\n</li>\n<li>c</li></ul>\n"},
      {"numbered then bulleted", "1. a\n- b", "<ol>\n<li>a</li></ol>\n<ul>\n<li>b</li></ul>\n"},
      {"blank line keeps the list", "- a\n\n- b", "<ul>\n<li>a</li>\n<li>b</li></ul>\n"},
      {"plain line closes it", "- a\nb", "<ul>\n<li>a</li></ul>\n<p>b</p>\n"},
      {"indented line continues the item", "- a\n  dalej", "<ul>\n<li>a dalej</li></ul>\n"},
      {"markers", "3) x\n* y\n+ z", "<ol>\n<li>x</li></ol>\n<ul>\n<li>y</li>\n<li>z</li></ul>\n"},
      {"four digits are text", "1234. x", "<p>1234. x</p>\n"},
      {"one level deeper at most", "- a\n      - b", "<ul>\n<li>a<ul>\n<li>b</li></ul>\n</li></ul>\n"},
      {"a tab indents", "- a\n\t1. b", "<ul>\n<li>a<ol>\n<li>b</li></ol>\n</li></ul>\n"},
      {"marker without text", "-", "<p>-</p>\n"},
  });
}

TEST(TAppMessageText, Tables) {
  // A separator needs three dashes per cell, and colons set the alignment. Without a header, every
  // row goes into tbody. Cells without explicit alignment that look numeric get class "num". A
  // trailing "PLN" still counts as numeric, while a leading "PLN" or a trailing "szt." does not.
  ExpectHtml({
      {"header and right alignment", "| Nazwa | Kwota |\n|---|---:|\n| Towar | 2 500,00 zł |",
       "<table>\n<thead><tr><th>Nazwa</th><th style=\"text-align:right\">Kwota</th></tr></thead>\n<tbody>\n"
       "<tr><td>Towar</td><td style=\"text-align:right\">2 500,00 zł</td></tr>\n</tbody></table>\n"},
      {"two dashes make no separator", "| a | 2 500,00 zł |\n|---|--:|",
       "<table>\n<tbody>\n<tr><td>a</td><td class=\"num\">2 500,00 zł</td></tr>\n<tr><td>---</td><td>--:</td></tr>\n"
       "</tbody></table>\n"},
      {"center, left, none", "| a | b | c |\n|:---:|:---|---|\n| 1 | 2 | 3 |",
       "<table>\n<thead><tr><th style=\"text-align:center\">a</th><th style=\"text-align:left\">b</th><th>c</th>"
       "</tr></thead>\n<tbody>\n<tr><td style=\"text-align:center\">1</td><td style=\"text-align:left\">2</td>"
       "<td class=\"num\">3</td></tr>\n</tbody></table>\n"},
      {"escaped bar", "| a \\| b | c |", "<table>\n<tbody>\n<tr><td>a | b</td><td>c</td></tr>\n</tbody></table>\n"},
      {"numbers", "| 1\xc2\xa0" "000 | 12% | -3,5 | PLN 5 | 1.234,5 PLN | 7 szt. |",
       "<table>\n<tbody>\n<tr><td class=\"num\">1\xc2\xa0" "000</td><td class=\"num\">12%</td><td class=\"num\">-3,5</td>"
       "<td>PLN 5</td><td class=\"num\">1.234,5 PLN</td><td>7 szt.</td></tr>\n</tbody></table>\n"},
      {"ragged rows, inline cells", "| **a** |\n| b | c |",
       "<table>\n<tbody>\n<tr><td><strong>a</strong></td></tr>\n<tr><td>b</td><td>c</td></tr>\n</tbody></table>\n"},
      {"table ends at a plain line", "|a|\nb", "<table>\n<tbody>\n<tr><td>a</td></tr>\n</tbody></table>\n<p>b</p>\n"},
  });
}

TEST(TAppMessageText, CodeAndQuotations) {
  // The fence's language tag is dropped. An unclosed fence runs to the end, and a closing fence
  // may be indented. Code is escaped but not marked up. Inside a quotation, the heading levels are
  // worked out afresh, so "### B" becomes h2, and ">-" opens a list without a blank.
  ExpectHtml({
      {"unclosed fence", "a\n```c\n<x>\n  y", "<p>a</p>\n<pre>&lt;x&gt;\n  y\n</pre>\n"},
      {"no inline markup in code", "```\n**a** `b`\n  ```\nc", "<pre>**a** `b`\n</pre>\n<p>c</p>\n"},
      {"quotation", "> a\n> b\nc", "<blockquote><p>a b</p>\n</blockquote>\n<p>c</p>\n"},
      {"nested quotation", ">> a", "<blockquote><blockquote><p>a</p>\n</blockquote>\n</blockquote>\n"},
      {"own top heading", "# A\n> ### B\n>- c",
       "<h2>A</h2>\n<blockquote><h2>B</h2>\n<ul>\n<li>c</li></ul>\n</blockquote>\n"},
  });
}

TEST(TAppMessageText, Inline) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Html;
  } cases[] = {
      {"bold and italic", "**gruby** i *pochyły*", "<strong>gruby</strong> i <em>pochyły</em>"},
      {"asterisks inside a word", "a*b*c", "a*b*c"},
      {"bold closes at a non-blank", "**a **b** **c", "<strong>a **b</strong> **c"},
      {"italic after the last close", "*a* b*", "<em>a</em> b*"},
      {"code keeps asterisks", "`a*b*` **c**", "<code>a*b*</code> <strong>c</strong>"},
      {"underscores never", "_a_ __b__", "_a_ __b__"},
      {"backslash escapes", "\\*nie\\* \\\\ \\q", "*nie* \\ \\q"},
      {"link", "[strona](https://qel.pl)", "<a href=\"https://qel.pl\">strona</a>"},
      {"upper-case scheme", "[A](HTTPS://QEL.PL)", "<a href=\"HTTPS://QEL.PL\">A</a>"},
      {"mail link", "[x](mailto:a@b.pl)", "<a href=\"mailto:a@b.pl\">x</a>"},
      {"javascript is text", "[x](javascript:alert)", "x"},
      {"ftp is text", "[plik](ftp://a.pl/f)", "plik"},
      {"bare address and full stop", "Zobacz https://qel.pl/a.", "Zobacz <a href=\"https://qel.pl/a\">https://qel.pl/a</a>."},
      {"bare address in parentheses", "(http://qel.pl)", "(<a href=\"http://qel.pl\">http://qel.pl</a>)"},
      {"ampersand in an address", "https://a.pl/?x=1&y=2",
       "<a href=\"https://a.pl/?x=1&amp;y=2\">https://a.pl/?x=1&amp;y=2</a>"},
      {"address inside a link", "[zobacz https://a.pl](https://b.pl)", "<a href=\"https://b.pl\">zobacz https://a.pl</a>"},
      {"too short", "http://a", "http://a"},
      {"upper-case bare address stays text", "HTTP://qel.pl", "HTTP://qel.pl"},
      {"marks in the input are dropped", "a\x01" "0\x02" "b", "a0b"},
      {"no markup in the address text", "https://a.pl/*x*", "<a href=\"https://a.pl/*x*\">https://a.pl/*x*</a>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TAppMessageText::InlineHtml(U(c.Text)), U(c.Html)) << c.Name;
}

// Quotations nest fully up to 32 levels; a deeper one shows its text, so a line of ">" cannot exhaust the stack.
TEST(TAppMessageText, QuotationDepthIsBounded) {
  // Builds the expected output for a given number of blockquote levels around the inner HTML.
  const auto nested = [](int ALevels, const QString& AInner) {
    return QStringLiteral("<blockquote>").repeated(ALevels) + AInner + QStringLiteral("</blockquote>\n").repeated(ALevels);
  };
  EXPECT_EQ(TAppMessageText::ToHtml(QStringLiteral(">").repeated(32) + QStringLiteral(" x")),
            nested(32, QStringLiteral("<p>x</p>\n")));
  // Thirty-three markers followed by a line of 34 give 33 levels. The remaining '>' stays as
  // escaped text, with the lines joined by <br>.
  EXPECT_EQ(TAppMessageText::ToHtml(QStringLiteral(">").repeated(33) + QStringLiteral(" <x>\n") + QStringLiteral(">").repeated(34)),
            nested(33, QStringLiteral("<p>&lt;x&gt;<br>&gt;<br></p>")));

  QElapsedTimer timer;
  timer.start();
  // Ten thousand markers must finish within 2 s. The 9967 markers beyond the 33 levels appear as
  // escaped text.
  const QString html = TAppMessageText::ToHtml(QStringLiteral(">").repeated(10000) + QStringLiteral("x"));
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(html, nested(33, QStringLiteral("<p>") + QStringLiteral("&gt;").repeated(10000 - 33) + QStringLiteral("x<br></p>")));
}

// Unclosed emphasis and long runs of "#" once made the expressions scan the rest of the line per character.
TEST(TAppMessageText, LongLinesStayLinear) {
  for (const QString& line : {QStringLiteral("**a ").repeated(20000), QStringLiteral("*a ").repeated(20000),
                              QStringLiteral("# ") + QStringLiteral("#").repeated(80000) + QStringLiteral("x")}) {
    QElapsedTimer timer;
    timer.start();
    const QString html = TAppMessageText::ToHtml(line);
    EXPECT_LT(timer.elapsed(), 2000) << line.left(8).toStdString();
    // Output of at least half the input length shows the text was kept, not dropped.
    EXPECT_GT(html.size(), line.size() / 2);
  }
}

TEST(TAppMessageText, Page) {
  const QString start = U("<!DOCTYPE html><html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>");
  const QString style = QStringLiteral("<style>") + QLatin1String(TAppMessageText::Stylesheet) +
                        QStringLiteral("</style></head><body>");
  // Empty inputs still give a full page with an empty title and body. The title is escaped in both
  // the title and the h1, and the metadata line goes into div.meta.
  EXPECT_EQ(TAppMessageText::HtmlPage(QString(), QString(), QString()),
            start + QStringLiteral("</title>") + style + QStringLiteral("</body></html>"));
  EXPECT_EQ(TAppMessageText::HtmlPage(QStringLiteral("A & B"), QStringLiteral("x<y"), QStringLiteral("**t**")),
            start + QStringLiteral("A &amp; B</title>") + style +
                QStringLiteral("<h1>A &amp; B</h1><div class=\"meta\">x&lt;y</div><p><strong>t</strong></p>\n</body></html>"));
}

TEST(TAppMessageText, Stylesheet) {
  const char* rules[][2] = {
      {"body", "font-family:\"Segoe UI\",Arial,sans-serif;font-size:10pt;color:#202020;background:#ffffff;margin:14px 20px;line-height:1.45"},
      {"h1", "font-size:15pt;color:#1a5fa8;margin:0 0 2px 0;font-weight:600"},
      {".meta", "color:#707070;font-size:9pt;margin:0 0 14px 0"},
      {"h2", "font-size:12.5pt;color:#1a5fa8;margin:18px 0 6px 0;font-weight:600"},
      {"h3", "font-size:11pt;margin:14px 0 4px 0;font-weight:600"},
      {"h4,h5,h6", "font-size:10pt;margin:12px 0 4px 0;font-weight:600"},
      {"p", "margin:6px 0"},
      {"ul,ol", "margin:4px 0 6px 0;padding-left:24px"},
      {"li", "margin:2px 0"},
      {"table", "border-collapse:collapse;margin:8px 0"},
      {"th,td", "border:1px solid #c8c8c8;padding:4px 8px;vertical-align:top"},
      {"th", "background:#eef3f9;text-align:left"},
      {"td.num", "text-align:right;white-space:nowrap"},
      {"blockquote", "margin:8px 0;padding:4px 12px;border-left:4px solid #e0a800;background:#fff8e1"},
      {"code", "font-family:Consolas,monospace;background:#f2f2f2;padding:0 3px"},
      {"pre", "font-family:Consolas,monospace;background:#f6f6f6;padding:8px;white-space:pre-wrap"},
      {"hr", "border:0;border-top:1px solid #d0d0d0;margin:12px 0"},
      {"a", "color:#1a5fa8"},
  };
  QString joined;
  // The expected sheet is each selector followed by its braced rules, with no whitespace. The
  // length check of 1010 catches any edit.
  for (const auto& rule : rules) joined += QLatin1String(rule[0]) + QLatin1Char('{') + QLatin1String(rule[1]) + QLatin1Char('}');
  EXPECT_EQ(std::strlen(TAppMessageText::Stylesheet), 1010u);
  EXPECT_EQ(QLatin1String(TAppMessageText::Stylesheet), joined);
}

TEST(TAppMessageText, FoldingAndSearchWords) {
  // Folding lower-cases and strips diacritics, 'ł' included. 'Œ' is only lower-cased.
  EXPECT_EQ(TAppMessageText::Fold(U("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")), U("zazolc gesla jazn"));
  EXPECT_EQ(TAppMessageText::Fold(U("Čeština Ärger Œuvre ÉTÉ Ůl")), U("cestina arger œuvre ete ul"));
  // Anything other than letters and digits splits words, so '%', '_' and the brackets all
  // separate. Input with only separators gives no words.
  EXPECT_EQ(TAppMessageText::SearchWords(U("  Faktura%VAT_[2024]\tZŁ\r\nnowość ")),
            (QStringList{U("faktura"), U("vat"), U("2024"), U("zl"), U("nowosc")}));
  EXPECT_TRUE(TAppMessageText::SearchWords(U(" %_ ")).isEmpty());
  TAppMessage message;
  message.Title = U("Nowość");
  message.Content = U("Treść");
  // The double blank leaves room for the empty category between title and content, as in the
  // repository's search column.
  EXPECT_EQ(TAppMessageText::SearchText(message), U("nowosc  tresc"));
}

TEST(TAppMessageText, SafeLinksAndEscaping) {
  for (const char* safe : {"http://a", "HTTPS://A", "MailTo:x@y.pl"}) EXPECT_TRUE(TAppMessageText::IsSafeLink(U(safe))) << safe;
  // A leading blank or an empty string fails the scheme check.
  for (const char* unsafe : {"javascript:x", "ftp://a", " http://a", "file:///etc", ""})
    EXPECT_FALSE(TAppMessageText::IsSafeLink(U(unsafe))) << unsafe;
  // '&' is escaped even inside an existing entity; the single quote is left as is.
  EXPECT_EQ(TAppMessageText::HtmlEscape(U("&lt;<>\"'")), U("&amp;lt;&lt;&gt;&quot;'"));
}

TEST(TAppMessage, ArrayHelpers) {
  TAppMessages messages;
  EXPECT_EQ(CountAppMessages(messages), 0);
  EXPECT_EQ(IndexOfAppMessage(messages, 1), -1);
  // AddAppMessage appends duplicates, and IndexOfAppMessage returns the first match, so id 5 is
  // found at 0. A missing id gives -1.
  for (int32_t id : {5, 7, 5}) {
    TAppMessage message;
    message.Id = id;
    message.Title = QString::number(messages.size());
    AddAppMessage(messages, message);
  }
  EXPECT_EQ(CountAppMessages(messages), 3);
  EXPECT_EQ(IndexOfAppMessage(messages, 7), 1);
  EXPECT_EQ(IndexOfAppMessage(messages, 5), 0);
  EXPECT_EQ(IndexOfAppMessage(messages, 6), -1);
}
