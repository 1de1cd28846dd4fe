// Assemblies (KPL) and break-downs (DKP) of TProductRepository: a whole document made from an item's
// recipe in one write, never edited line by line.
#include "stock/uProductRepository.h"

#include "stock/uStockGeneratedLines.h"

TStockDocument TProductRepository::SaveAssembly(int32_t ACompanyId, int32_t AProductId, Currency AQuantity,
                                                const QDate& ADate, const QString& ADescription, bool ADisassembly,
                                                const QString& AUser, int32_t AWarehouseId) {
  TStockDocument Header = InitStockDocument(ACompanyId, ADisassembly ? sdkDisassembly : sdkAssembly, ADate);
  Header.Description = ADescription;
  Header.WarehouseId = AWarehouseId;
  Header = NormalizeStockDocument(Header);
  if (const TStockValidationResult Check = ValidateStockDocument(Header); !IsValidStockResult(Check))
    throw EProductError(Check.Message);
  RequireWarehouseUsable(ACompanyId, AWarehouseId, true);

  const TProduct Item = RequireProduct(AProductId);
  if (Item.CompanyId != ACompanyId) throw EProductError(QString::fromUtf8("Towar należy do kartoteki innej firmy."));
  if (const QString Message = ValidateAssembly(Item, AQuantity); !Message.isEmpty()) throw EProductError(Message);

  TStockLines Lines = AssemblyLines(Item, AQuantity, ADisassembly);
  for (TStockLine& Line : Lines) Line.WarehouseId = AWarehouseId;
  RequireLineFigures(Lines);
  RequireDocumentFigures({}, Lines);
  RequireStockFigures(Lines);
  RequireNoShortages(Shortages(Lines, 0));

  // A KPL takes its components first and then values its item; a DKP the other way round.
  QList<int32_t> Items = LineProductIds(Lines);
  if (!ADisassembly && !Items.isEmpty()) Items.move(0, Items.size() - 1);

  InStockWriteTransaction(ACompanyId, [&] {
    RequireNoShortages(Shortages(Lines, 0));
    InsertDocument(Header, AUser);
    InsertLines(Header.Id, Lines);
    if (!ADisassembly) UpdatePurchasePrice(Item.Id);
    RebuildFifo(Items);
  });
  return LoadDocument(Header.Id);
}
