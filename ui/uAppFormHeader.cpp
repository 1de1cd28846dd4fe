/*
 * Brings a window's header to one compact line. Prepare finds the logo item (named liLogo, or the
 * item of the widget named imgLogo) and hides it. It then finds the title (lblTitle, or the first
 * label in a group beside the logo) and the subtitle (another label in the title's row). It
 * adjusts their font, alignment, margin, text and visibility, and reports whether anything
 * changed. The firm text held in a function-local static is what CleanSubtitle strips, and
 * SubtitleRedundant judges the cleaned result. TTitleHook and TSubtitleHook are attached at most
 * once per label and reapply the title width and the subtitle cleaning whenever the label's text
 * changes later.
 */
#include "ui/uAppFormHeader.h"

#include "ui/uAppLabel.h"
#include "ui/uAppLayout.h"
#include "ui/uAppMainForm.h"
#include "ui/uAppScale.h"

#include <QGuiApplication>

namespace {

// Function-local static, so the text exists on first use; it stays empty until SetCompanyText, and
// while it is empty CleanSubtitle strips nothing.
QString& Company() {
  static QString text;
  return text;
}

// Blanks and control characters off both ends.
QString TrimControls(const QString& AText) {
  // Any character at or below code 32 counts: space, tab, line breaks and other control
  // characters.
  qsizetype begin = 0, end = AText.size();
  while (begin < end && AText[begin].unicode() <= 32) ++begin;
  while (end > begin && AText[end - 1].unicode() <= 32) --end;
  return AText.mid(begin, end - begin);
}

bool IsSeparator(QChar AChar) {
  return AChar == QLatin1Char(',') || AChar == QLatin1Char('-') || AChar == QLatin1Char(':') || AChar == QLatin1Char(';');
}

// Returns the first direct item of the group whose control is a QLabel, skipping AExcept; nested
// groups are not searched.
TAppLayoutItem* ItemHoldingLabel(TAppLayoutGroup* AGroup, const TAppLayoutItem* AExcept = nullptr) {
  for (int i = 0; i < AGroup->Count(); ++i)
    if (auto* item = qobject_cast<TAppLayoutItem*>(AGroup->Element(i));
        item && item != AExcept && qobject_cast<QLabel*>(item->Control()))
      return item;
  return nullptr;
}

TAppLayoutItem* FindLogo(QWidget* AForm) {
  // The layout item named liLogo wins; otherwise the item owning the widget named imgLogo, which
  // may be none.
  if (auto* item = AForm->findChild<TAppLayoutItem*>(QStringLiteral("liLogo"))) return item;
  return TAppLayoutItem::Of(AForm->findChild<QWidget*>(QStringLiteral("imgLogo")));
}

TAppLayoutItem* FindTitle(QWidget* AForm, TAppLayoutGroup* ALogoGroup) {
  // A label named lblTitle that has a layout item wins; otherwise the first label found in a
  // direct subgroup of the logo's group, subgroups taken in order.
  if (TAppLayoutItem* item = TAppLayoutItem::Of(AForm->findChild<QLabel*>(QStringLiteral("lblTitle")))) return item;
  for (int i = 0; i < ALogoGroup->Count(); ++i)
    if (auto* group = qobject_cast<TAppLayoutGroup*>(ALogoGroup->Element(i)))
      if (TAppLayoutItem* item = ItemHoldingLabel(group)) return item;
  return nullptr;
}

// Scales by this window's own scale rather than the global one.
int Scaled(const QWidget* AForm, int AValue) { return TAppScale::MulDiv(AValue, TAppScale::FormScale(AForm), 100); }

}  // namespace

QString TAppFormHeader::CompanyText() { return Company(); }

void TAppFormHeader::SetCompanyText(const QString& AText) { Company() = AText; }

QString TAppFormHeader::CleanSubtitle(const QString& AText) {
  // Text without the firm comes back unchanged, not even capitalised. Otherwise the first
  // occurrence is removed, together with a 'Firma: ' in any case right before it. For firm ABC,
  // 'Firma: ABC - orders' leaves ' - orders'; trimming, dropping the separator and capitalising
  // then give 'Orders'.
  const QString firm = TrimControls(Company());
  if (firm.isEmpty() || !AText.contains(firm)) return AText;
  qsizetype start = AText.indexOf(firm);
  qsizetype length = firm.size();
  if (start >= 7 && AText.mid(start - 7, 7).compare(QLatin1String("Firma: "), Qt::CaseInsensitive) == 0) {
    start -= 7;
    length += 7;
  }
  QString text = TrimControls(QString(AText).remove(start, length));
  while (!text.isEmpty() && IsSeparator(text.front())) text = TrimControls(text.mid(1));
  while (!text.isEmpty() && IsSeparator(text.back())) text = TrimControls(text.chopped(1));
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

bool TAppFormHeader::SubtitleRedundant(const QString& AText) {
  // Redundant when nothing remains after cleaning, or when what remains equals, ignoring case, the
  // application's display name or one fixed name.
  const QString text = TrimControls(CleanSubtitle(AText));
  return text.isEmpty() || text.compare(QGuiApplication::applicationDisplayName(), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String("QEL Software"), Qt::CaseInsensitive) == 0;
}

bool TAppFormHeader::FitTitleWidth(TAppLayoutItem* AItem) {
  // Fixes both minimum and maximum width to the text advance plus 8 scaled px. Returns false for
  // an item without a label, a non-positive width, or a width that is already exact.
  auto* label = AItem ? qobject_cast<QLabel*>(AItem->Control()) : nullptr;
  if (!label) return false;
  const int wanted = label->fontMetrics().horizontalAdvance(label->text()) + Scaled(label, 8);
  if (wanted <= 0 || (label->minimumWidth() == wanted && label->maximumWidth() == wanted)) return false;
  label->setFixedWidth(wanted);
  return true;
}

bool TAppFormHeader::Prepare(QWidget* AForm) {
  if (!AForm || AForm == TAppMainForm::Get()) return false;
  TAppLayoutItem* logo = FindLogo(AForm);
  // Without a logo, or with a logo that has no parent group to search for the title, nothing is
  // touched.
  if (!logo || !logo->ParentGroup()) return false;
  bool changed = false;
  if (logo->LayoutVisible()) {
    logo->SetLayoutVisible(false);
    changed = true;
  }
  TAppLayoutItem* title = FindTitle(AForm, logo->ParentGroup());
  if (!title || !title->ParentGroup()) return changed;
  // Both title sources yield an item whose control is a QLabel.
  auto* titleLabel = static_cast<QLabel*>(title->Control());
  // The cap is 13 pt scaled by the window's scale, never below 8 pt; smaller fonts are left as
  // they are.
  const int cap = qMax(8, Scaled(AForm, 13));
  if (titleLabel->font().pointSizeF() > cap) {
    QFont font = titleLabel->font();
    font.setPointSizeF(cap);
    titleLabel->setFont(font);
    changed = true;
  }
  TAppLayoutGroup* row = title->ParentGroup();
  if (row->Direction() != ldHorizontal) {
    row->SetDirection(ldHorizontal);
    changed = true;
  }
  if (title->AlignHorz() != ahLeft) {
    title->SetAlignHorz(ahLeft);
    changed = true;
  }
  // FitTitleWidth stands first in the expression, so it always runs even when changed is already
  // true.
  changed = FitTitleWidth(title) || changed;
  if (auto* label = qobject_cast<TAppLabel*>(titleLabel)) TTitleHook::Attach(label);
  if (title->AlignVert() != avBottom) {
    title->SetAlignVert(avBottom);
    changed = true;
  }
  TAppLayoutItem* subtitle = ItemHoldingLabel(row, title);
  if (!subtitle) return changed;
  auto* subtitleLabel = static_cast<QLabel*>(subtitle->Control());
  if (subtitle->AlignHorz() != ahClient || subtitle->AlignVert() != avBottom) {
    subtitle->SetAlignHorz(ahClient);
    subtitle->SetAlignVert(avBottom);
    changed = true;
  }
  // A bottom margin equal to the difference in descents puts both bottom-aligned texts on one
  // baseline; e.g. descents 5 and 3 give a margin of 2. A larger subtitle descent gives no margin.
  const int offset = qMax(0, QFontMetrics(titleLabel->font()).descent() - QFontMetrics(subtitleLabel->font()).descent());
  if (subtitle->contentsMargins().bottom() != offset) {
    subtitle->setContentsMargins(0, 0, 0, offset);
    changed = true;
  }
  const QString cleaned = CleanSubtitle(subtitleLabel->text());
  if (cleaned != subtitleLabel->text()) {
    subtitleLabel->setText(cleaned);
    changed = true;
  }
  // Visibility is judged on the text after cleaning.
  const bool shown = !SubtitleRedundant(subtitleLabel->text());
  if (subtitle->LayoutVisible() != shown) {
    subtitle->SetLayoutVisible(shown);
    changed = true;
  }
  if (auto* label = qobject_cast<TAppLabel*>(subtitleLabel)) TSubtitleHook::Attach(label);
  return changed;
}

// ---------------------------------------------------------------------------------------------------------
// Hooks

TTitleHook::TTitleHook(TAppLabel* ALabel) : QObject(ALabel), FLabel(ALabel) {
  // Refits only while the title is still left-aligned, as Prepare set it; under any other
  // alignment the width stays untouched.
  connect(ALabel, &TAppLabel::TextChanged, this, [this] {
    TAppLayoutItem* item = TAppLayoutItem::Of(FLabel);
    if (item && item->AlignHorz() == ahLeft) TAppFormHeader::FitTitleWidth(item);
  });
}

TTitleHook* TTitleHook::Attach(TAppLabel* ALabel) {
  if (!ALabel) return nullptr;
  // A hook is a direct child of its label, so it is destroyed with the label and is found again
  // instead of being added twice.
  TTitleHook* hook = ALabel->findChild<TTitleHook*>(QString(), Qt::FindDirectChildrenOnly);
  return hook ? hook : new TTitleHook(ALabel);
}

TSubtitleHook::TSubtitleHook(TAppLabel* ALabel) : QObject(ALabel), FLabel(ALabel) {
  // Chains onto any filter already installed: this cleaning runs first, and its result goes on to
  // the previous filter.
  auto previous = ALabel->TextFilter;
  ALabel->TextFilter = [this, previous](const QString& AText) {
    FText = TAppFormHeader::CleanSubtitle(AText);
    return previous ? previous(FText) : FText;
  };
  connect(ALabel, &TAppLabel::TextChanged, this, [this] {
    TAppLayoutItem* item = TAppLayoutItem::Of(FLabel);
    // Visibility follows the label's current text on each change.
    const bool shown = !TAppFormHeader::SubtitleRedundant(FLabel->text());
    if (item && item->LayoutVisible() != shown) item->SetLayoutVisible(shown);
  });
}

TSubtitleHook* TSubtitleHook::Attach(TAppLabel* ALabel) {
  if (!ALabel) return nullptr;
  TSubtitleHook* hook = ALabel->findChild<TSubtitleHook*>(QString(), Qt::FindDirectChildrenOnly);
  return hook ? hook : new TSubtitleHook(ALabel);
}
