#pragma once
// A record's fields declared once against its table's columns. One table of columns gives the select
// list, the reader, the INSERT and UPDATE texts and the binder, so they cannot drift apart.
//
//   using M = TDbRowMapping<TWarehouse>;
//   const M& Mapping() {
//     static const M Map(QStringLiteral("magazyn"), {
//         M::Key<&TWarehouse::Id>("id"),
//         M::Field<&TWarehouse::Name>("nazwa"),
//         M::Id<&TWarehouse::CompanyId>("id_firma"),
//     });
//     return Map;
//   }
//   TDbQuery Q(C, QStringLiteral("SELECT ") + Mapping().SelectList(u"w") + ...);
//   for (Q.Open(), TDbRowReader R(Mapping(), Q); !Q.Eof(); Q.Next()) List.append(R.Read());
//
// Column names are also the result field names and the parameter names. The NULL rules are those of
// TDbQuery's setters: an integer field writes 0 as 0, an id field writes 0 as NULL, text writes "" as
// NULL, a date or date-time writes an invalid value as NULL, Currency is never NULL, a flag is 1/0.
// Reading reverses them (NULL reads as 0, "", an invalid date).
#include "common/uCurrency.h"
#include "platform/uDbConnection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

// How a column is written and read.
enum TDbColumnKind {
  dckInteger,  // integer, 0 stays 0
  dckId,       // id of another row, 0 as NULL
  dckText,     // empty as NULL
  dckDate,     // invalid as NULL
  dckDateTime, // invalid as NULL
  dckCurrency, // never NULL
  dckFlag,     // bool as 1/0
};

// Where a column takes part (a set of these bits).
enum TDbColumnUse : unsigned {
  dcuSelect = 1, // in the select list and read
  dcuInsert = 2, // in the INSERT
  dcuUpdate = 4, // assigned in the UPDATE
  dcuKey = 8,    // the UPDATE's row condition "name = :name"
  dcuReadWrite = dcuSelect | dcuInsert | dcuUpdate,
  dcuWrite = dcuInsert | dcuUpdate,
};

// The texts of a column table; the part of a mapping that does not depend on the record.
class TDbColumnTexts {
public:
  struct TColumn {
    QString Name;
    QString Expression; // select expression ("(SELECT ...)" read as Name); empty: the column itself
    unsigned Uses = 0;
  };

  TDbColumnTexts(QString ATable, QList<TColumn> AColumns);

  const QString& Table() const { return FTable; }
  const QList<TColumn>& Columns() const { return FColumns; }

  // The select list of the read columns in declaration order, each column prefixed "AAlias." when an
  // alias is given; an expression is written "expression AS name".
  QString SelectList(QStringView AAlias = {}) const;
  // "INSERT INTO table (a, b, extra...) VALUES (:a, :b, extra values...)" over the insert columns, then the
  // given extra columns with their value texts (":uzytkownik", "0").
  QString InsertSql(const QList<std::pair<QString, QString>>& AExtra = {}) const;
  // The same split as DbInsertSql wants it: the new row's id is returned on either provider.
  QString InsertSql(const TDbConnection& AConnection, const QList<std::pair<QString, QString>>& AExtra = {}) const;
  // "UPDATE table SET a = :a, b = :b, extra... WHERE key = :key" over the update columns; AWhere, when
  // given, replaces the key condition.
  QString UpdateSql(const QStringList& AExtraAssignments = {}, const QString& AWhere = {}) const;

private:
  QString InsertClause(const QList<std::pair<QString, QString>>& AExtra) const;
  QString ValuesClause(const QList<std::pair<QString, QString>>& AExtra) const;

  QString FTable;
  QList<TColumn> FColumns;
};

template <class TRecord>
class TDbRowReader;

template <class TRecord>
class TDbRowMapping : public TDbColumnTexts {
public:
  using TReadFn = void (*)(TRecord& ARecord, const TDbQuery& AQuery, int AIndex);
  using TBindFn = void (*)(const TRecord& ARecord, TDbQuery& AQuery, const QString& AName);

  // One declared column; build them with the factories below.
  struct TDbColumn {
    TColumn Text;
    TReadFn Read = nullptr; // null: not read (a column the caller sets)
    TBindFn Bind = nullptr; // null: not bound by the mapping
  };

  TDbRowMapping(QString ATable, std::initializer_list<TDbColumn> AColumns) : TDbRowMapping(ATable, QList<TDbColumn>(AColumns)) {}
  TDbRowMapping(QString ATable, const QList<TDbColumn>& AColumns)
      : TDbColumnTexts(std::move(ATable), TextsOf(AColumns)) {
    for (const TDbColumn& Column : AColumns) {
      if (Column.Read && (Column.Text.Uses & dcuSelect)) FReaders.append({Column.Text.Name, Column.Read});
      if (Column.Bind && (Column.Text.Uses & (dcuWrite | dcuKey))) FBinders.append({Column.Text.Name, Column.Bind});
    }
  }

  // Sets the parameter of every written or key column from ARecord; a statement skips the names it lacks.
  void Bind(TDbQuery& AQuery, const TRecord& ARecord) const {
    for (const auto& [Name, BindFn] : FBinders) BindFn(ARecord, AQuery, Name);
  }

  // ---- Column factories. A path of members reaches a field of a member struct. ----

  // A field whose kind follows from its type: integers dckInteger, QString dckText, QDate dckDate,
  // QDateTime dckDateTime, Currency dckCurrency, bool dckFlag.
  template <auto... APath>
  static TDbColumn Field(const char* AName, unsigned AUses = dcuReadWrite) {
    using T = std::remove_cvref_t<decltype(Member<APath...>(std::declval<TRecord&>()))>;
    return Column<KindOf<T>(), APath...>(AName, AUses);
  }
  // An integer id of another row: 0 written as NULL.
  template <auto... APath>
  static TDbColumn Id(const char* AName, unsigned AUses = dcuReadWrite) {
    return Column<dckId, APath...>(AName, AUses);
  }
  // The row's own id: read, and the UPDATE's condition; never inserted nor assigned.
  template <auto... APath>
  static TDbColumn Key(const char* AName) {
    return Column<dckInteger, APath...>(AName, dcuSelect | dcuKey);
  }
  // An enumeration stored as its integer: AOf(int) reads it, AValue(enum) writes it.
  template <auto AOf, auto AValue, auto... APath>
  static TDbColumn Enum(const char* AName, unsigned AUses = dcuReadWrite) {
    TDbColumn C{{QString::fromLatin1(AName), {}, AUses}, nullptr, nullptr};
    C.Read = [](TRecord& R, const TDbQuery& Q, int I) { Member<APath...>(R) = AOf(static_cast<int>(Q.FieldInteger(I))); };
    C.Bind = [](const TRecord& R, TDbQuery& Q, const QString& N) { Q.SetParam(N, AValue(Member<APath...>(R))); };
    return C;
  }
  // A read-only field computed by AExpression (selected as "AExpression AS AName").
  template <auto... APath>
  static TDbColumn Computed(const char* AName, const char* AExpression) {
    return Joined(Field<APath...>(AName), AExpression);
  }
  // AColumn made read-only and selected as "AExpression AS name" (a column of a joined table, say).
  static TDbColumn Joined(TDbColumn AColumn, const char* AExpression) {
    AColumn.Text.Uses = dcuSelect;
    AColumn.Text.Expression = QString::fromUtf8(AExpression);
    return AColumn;
  }
  // A column with its own reading and binding (either may be null); AExpression as for Computed.
  static TDbColumn Custom(const char* AName, unsigned AUses, TReadFn ARead, TBindFn ABind, const char* AExpression = nullptr) {
    return {{QString::fromLatin1(AName), AExpression ? QString::fromUtf8(AExpression) : QString(), AUses}, ARead, ABind};
  }
  // A written column whose parameter the caller sets (the owner's id of a child row, say).
  static TDbColumn Param(const char* AName, unsigned AUses = dcuWrite) { return Custom(AName, AUses, nullptr, nullptr); }

private:
  friend class TDbRowReader<TRecord>;

  template <auto AFirst, auto... ARest, class TObject>
  static decltype(auto) Member(TObject& AObject) {
    if constexpr (sizeof...(ARest) == 0) return (AObject.*AFirst);
    else return Member<ARest...>(AObject.*AFirst);
  }

  template <class T>
  static constexpr TDbColumnKind KindOf() {
    if constexpr (std::is_same_v<T, bool>) return dckFlag;
    else if constexpr (std::is_integral_v<T>) return dckInteger;
    else if constexpr (std::is_same_v<T, QString>) return dckText;
    else if constexpr (std::is_same_v<T, QDate>) return dckDate;
    else if constexpr (std::is_same_v<T, QDateTime>) return dckDateTime;
    else if constexpr (std::is_same_v<T, Currency>) return dckCurrency;
    else static_assert(sizeof(T) == 0, "no column kind for this type: use Enum or Custom");
  }

  template <TDbColumnKind AKind, auto... APath>
  static TDbColumn Column(const char* AName, unsigned AUses) {
    TDbColumn C{{QString::fromLatin1(AName), {}, AUses}, nullptr, nullptr};
    C.Read = [](TRecord& R, const TDbQuery& Q, int I) {
      auto& F = Member<APath...>(R);
      using T = std::remove_cvref_t<decltype(F)>;
      if constexpr (AKind == dckInteger || AKind == dckId) F = static_cast<T>(Q.FieldInteger(I));
      else if constexpr (AKind == dckText) F = Q.FieldText(I);
      else if constexpr (AKind == dckDate) F = Q.FieldDate(I);
      else if constexpr (AKind == dckDateTime) F = Q.FieldDateTime(I);
      else if constexpr (AKind == dckCurrency) F = Q.FieldCurrency(I);
      else F = Q.FieldInteger(I) != 0;
    };
    C.Bind = [](const TRecord& R, TDbQuery& Q, const QString& N) {
      const auto& F = Member<APath...>(R);
      if constexpr (AKind == dckInteger) Q.SetParam(N, static_cast<int64_t>(F));
      else if constexpr (AKind == dckId) Q.SetIntegerParam(N, static_cast<int64_t>(F));
      else if constexpr (AKind == dckText) Q.SetTextParam(N, F);
      else if constexpr (AKind == dckDate) Q.SetDateParam(N, F);
      else if constexpr (AKind == dckDateTime) Q.SetDateTimeParam(N, F);
      else if constexpr (AKind == dckCurrency) Q.SetCurrencyParam(N, F);
      else Q.SetParam(N, F ? 1 : 0);
    };
    return C;
  }

  static QList<TColumn> TextsOf(const QList<TDbColumn>& AColumns) {
    QList<TColumn> Texts;
    for (const TDbColumn& Column : AColumns) Texts.append(Column.Text);
    return Texts;
  }

  QList<std::pair<QString, TReadFn>> FReaders; // in declaration order
  QList<std::pair<QString, TBindFn>> FBinders;
};

// Raises EDatabaseError: the result of a query on ATable lacks the mapped column AColumn.
[[noreturn]] void DbThrowMissingColumn(const QString& ATable, const QString& AColumn);

// Reads the current row of an open query into a record. The mapping's read columns are looked up by
// name once, when the reader is made, so the query's select list may hold them anywhere among other
// fields (the first field of a name counts). A column the result lacks raises EDatabaseError.
template <class TRecord>
class TDbRowReader {
public:
  TDbRowReader(const TDbRowMapping<TRecord>& AMapping, const TDbQuery& AQuery) : FQuery(AQuery) {
    for (const auto& [Name, ReadFn] : AMapping.FReaders) {
      const int Index = AQuery.FieldIndex(Name);
      if (Index < 0) DbThrowMissingColumn(AMapping.Table(), Name);
      FFields.append({ReadFn, Index});
    }
  }

  void Read(TRecord& ARecord) const {
    for (const TField& Field : FFields) Field.Read(ARecord, FQuery, Field.Index);
  }
  TRecord Read() const {
    TRecord Record;
    Read(Record);
    return Record;
  }

private:
  struct TField {
    typename TDbRowMapping<TRecord>::TReadFn Read;
    int Index;
  };
  const TDbQuery& FQuery;
  QVarLengthArray<TField, 32> FFields;
};

// Opens AQuery and reads every row of it through one reader.
template <class TRecord>
QList<TRecord> DbReadRows(const TDbRowMapping<TRecord>& AMapping, TDbQuery& AQuery) {
  AQuery.Open();
  const TDbRowReader<TRecord> Reader(AMapping, AQuery);
  QList<TRecord> Rows;
  for (; !AQuery.Eof(); AQuery.Next()) Rows.append(Reader.Read());
  return Rows;
}
