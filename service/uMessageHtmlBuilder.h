#pragma once
// The block rules of the message markup: paragraphs with hard breaks, headings, rules, tables, quotations,
// nested lists and fenced code. One object per conversion; inline markup goes through TAppMessageText.
#include <QList>
#include <QString>
#include <QStringList>

class TMessageHtmlBuilder {
public:
  explicit TMessageHtmlBuilder(const QString& AContent);
  // The HTML fragment of all blocks.
  QString Build();

  // Quotations nested deeper than this are shown as their escaped text, not converted again.
  static constexpr int MaxQuoteDepth = 32;

private:
  TMessageHtmlBuilder(const QString& AContent, int ADepth);

  void FlushParagraph();
  void CloseListsDownTo(qsizetype ACount);
  void ListItem(qsizetype AIndent, const QString& ATag, const QString& AText);
  // Each takes the block starting at line AAt and returns the index of the first line after it.
  qsizetype CodeBlock(qsizetype AAt);
  qsizetype Quotation(qsizetype AAt);
  qsizetype Table(qsizetype AAt);
  void TableCell(const QString& ATag, const QString& AText, const QString& AAlign);

  QStringList FLines;
  QString FOut;
  QStringList FParagraph;
  QList<bool> FBreakAfter;
  QStringList FLists; // "ul" or "ol" per open list, innermost last
  int FTopHeading = 6;
  int FDepth = 0; // quotation levels around this text
};
