#pragma once
// Text routines of the maker's service texts: folding for search, and the message markup (a small
// Markdown) turned into HTML for the browser views. Pure text processing; none of them fails on any text.
#include "service/uAppMessage.h"

#include <QString>
#include <QStringList>

class TAppMessageText {
public:
  TAppMessageText() = delete;

  // The page's stylesheet: one line, its rules without spaces or line breaks between them.
  static constexpr char Stylesheet[] =
      "body{font-family:\"Segoe UI\",Arial,sans-serif;font-size:10pt;color:#202020;background:#ffffff;"
      "margin:14px 20px;line-height:1.45}"
      "h1{font-size:15pt;color:#1a5fa8;margin:0 0 2px 0;font-weight:600}"
      ".meta{color:#707070;font-size:9pt;margin:0 0 14px 0}"
      "h2{font-size:12.5pt;color:#1a5fa8;margin:18px 0 6px 0;font-weight:600}"
      "h3{font-size:11pt;margin:14px 0 4px 0;font-weight:600}"
      "h4,h5,h6{font-size:10pt;margin:12px 0 4px 0;font-weight:600}"
      "p{margin:6px 0}"
      "ul,ol{margin:4px 0 6px 0;padding-left:24px}"
      "li{margin:2px 0}"
      "table{border-collapse:collapse;margin:8px 0}"
      "th,td{border:1px solid #c8c8c8;padding:4px 8px;vertical-align:top}"
      "th{background:#eef3f9;text-align:left}"
      "td.num{text-align:right;white-space:nowrap}"
      "blockquote{margin:8px 0;padding:4px 12px;border-left:4px solid #e0a800;background:#fff8e1}"
      "code{font-family:Consolas,monospace;background:#f2f2f2;padding:0 3px}"
      "pre{font-family:Consolas,monospace;background:#f6f6f6;padding:8px;white-space:pre-wrap}"
      "hr{border:0;border-top:1px solid #d0d0d0;margin:12px 0}"
      "a{color:#1a5fa8}";

  // Lower case by the Polish locale, then the accented letters of Polish and its neighbours without accents.
  static QString Fold(const QString& AText);
  // The fold of title, category and content, joined by spaces: what the stores search.
  static QString SearchText(const TAppMessage& AMessage);
  // The folded query split into words; "%", "_", "[" and "]" separate words like blanks do.
  static QStringList SearchWords(const QString& AQuery);
  // "&", "<", ">" and the double quote as entities.
  static QString HtmlEscape(const QString& AText);
  // An http, https or mailto address, in any letter case.
  static bool IsSafeLink(const QString& AAddress);
  // The HTML of one line or table cell: escapes, code, links, bare addresses, bold and italic.
  static QString InlineHtml(const QString& AText);
  // The HTML fragment of a whole text.
  static QString ToHtml(const QString& AContent);
  // A complete page: the title as h1, the details line and the converted content, with the stylesheet.
  static QString HtmlPage(const QString& ATitle, const QString& ADetails, const QString& AContent);
};
