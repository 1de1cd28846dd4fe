/*
 * Keeps the built-in table of schema and data files, checks installed copies against a table of
 * official SHA-256 hashes, and gathers a main schema together with every file it references.
 * Entries and OfficialHashes serve the built-in table and the compiled hash resource unless a
 * TXmlSchemaCatalogOverride has set the GEntries or GHashes globals. ResourceText maps a resource
 * name to its entry, reads the file from the install settings' schema folder and rejects it on a
 * hash mismatch. LoadEntry and FindBuiltIn turn that text into TXmlSchemaFile records.
 * SchemaClosure follows schemaLocation references breadth first through a lookup function, and
 * SchemaSet runs it over the built-in catalogue.
 */
#include "jpk/uXmlSchemaCatalog.h"

#include "common/uFormat.h"
#include "db/uInstallSettings.h"
#include "platform/uPlatformCrypto.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Each row holds a resource name, a file name, a structure (empty for files reached only as
// references), a label and optional validity bounds as yyyy-mm-dd text, blank meaning open. Rows
// are parsed lazily by EntryFile, so a malformed date throws only when its row is used.
const TBuiltInEntry kBuiltIn[] = {
    {"XSD_01", "JPK_V7M_3.xsd", "JPK_V7M", "JPK_V7M (3)", "2026-02-01", ""},
    {"XSD_02", "JPK_V7K_3.xsd", "JPK_V7K", "JPK_V7K (3)", "2026-02-01", ""},
    {"XSD_03", "JPK_V7M_2.xsd", "JPK_V7M", "JPK_V7M (2)", "2022-01-01", "2026-01-31"},
    {"XSD_04", "JPK_V7K_2.xsd", "JPK_V7K", "JPK_V7K (2)", "2022-01-01", "2026-01-31"},
    {"XSD_05", "FA_3.xsd", "FA", "FA (3)", "2026-02-01", ""},
    {"XSD_06", "InitUpload.xsd", "InitUpload", "InitUpload", "", ""},
    {"XSD_07", "StrukturyDanych_v12-0E.xsd", "", "StrukturyDanych_v12-0E", "", ""},
    {"XSD_08", "KodyKrajow_v13-0E.xsd", "", "KodyKrajow_v13-0E", "", ""},
    {"XSD_09", "KodyUrzedowSkarbowych_v8-0E.xsd", "", "KodyUrzedowSkarbowych_v8-0E", "", ""},
    {"XSD_10", "StrukturyDanych_v8-0E.xsd", "", "StrukturyDanych_v8-0E", "", ""},
    {"XSD_11", "ElementarneTypyDanych_v8-0E.xsd", "", "ElementarneTypyDanych_v8-0E", "", ""},
    {"XSD_12", "KodyKrajow_v8-0E.xsd", "", "KodyKrajow_v8-0E", "", ""},
    {"XSD_13", "KodyUrzedowSkarbowych_v7-0E.xsd", "", "KodyUrzedowSkarbowych_v7-0E", "", ""},
    {"XSD_14", "StrukturyDanych_v10-0E.xsd", "", "StrukturyDanych_v10-0E", "", ""},
    {"XSD_15", "KodyKrajow_v10-0E.xsd", "", "KodyKrajow_v10-0E", "", ""},
    {"XSD_16", "ElementarneTypyDanych_v10-0E.xsd", "", "ElementarneTypyDanych_v10-0E", "", ""},
    {"XSD_17", "kedu_5_7.xsd", "KEDU", "KEDU 5.7", "2026-04-25", ""},
    {"XSD_18", "kedu_5_6.xsd", "KEDU", "KEDU 5.6", "", "2026-04-24"},
    {"XSD_19", "xmldsig-core-schema.xsd", "", "xmldsig-core-schema", "", ""},
    {"XSD_20", "kst_2016.csv", "KST", "KŚT 2016", "", ""},
    {"XSD_21", "kst_stawki.csv", "KST_STAWKI", "Wykaz stawek amortyzacyjnych (stan 1.04.2026)", "", ""},
    {"XSD_22", "JPK_PKPIR_3.xsd", "JPK_PKPIR", "JPK_PKPIR (3)", "2026-01-01", ""},
    {"XSD_23", "JPK_EWP_4.xsd", "JPK_EWP", "JPK_EWP (4)", "2026-01-01", ""},
    {"XSD_24", "PIT-36_32.xsd", "PIT-36", "PIT-36 (32)", "2025-01-01", ""},
    {"XSD_25", "PIT-36L_21.xsd", "PIT-36L", "PIT-36L (21)", "2025-01-01", ""},
    {"XSD_26", "PIT-28_27.xsd", "PIT-28", "PIT-28 (27)", "2025-01-01", ""},
    {"XSD_27", "KodyDzialowSpecjalnychProdukcjiRolnej_v2-0E.xsd", "", "KodyDzialowSpecjalnychProdukcjiRolnej_v2-0E", "", ""},
    {"XSD_28", "KodyKrajowUE_v3-0E.xsd", "", "KodyKrajowUE_v3-0E", "", ""},
    {"XSD_29", "KodyUrzedowSkarbowychExWUS_v8-0E.xsd", "", "KodyUrzedowSkarbowychExWUS_v8-0E", "", ""},
    {"XSD_30", "KodyWalut_v2-0E.xsd", "", "KodyWalut_v2-0E", "", ""},
    {"XSD_31", "ORD-ZU(3)_v10-0E.xsd", "", "ORD-ZU(3)_v10-0E", "", ""},
    {"XSD_32", "PIT_B(22)_Z36_v1-0E.xsd", "", "PIT_B(22)_Z36_v1-0E", "", ""},
    {"XSD_33", "PIT_B(22)_Z36X_v1-0E.xsd", "", "PIT_B(22)_Z36X_v1-0E", "", ""},
    {"XSD_34", "PIT_BR(7)_Z36_v1-0E.xsd", "", "PIT_BR(7)_Z36_v1-0E", "", ""},
    {"XSD_35", "PIT_BR(7)_Z36X_v1-0E.xsd", "", "PIT_BR(7)_Z36X_v1-0E", "", ""},
    {"XSD_36", "PIT_D(31)_Z_v1-0E.xsd", "", "PIT_D(31)_Z_v1-0E", "", ""},
    {"XSD_37", "PIT_DS(6)_Z36_v2-0E.xsd", "", "PIT_DS(6)_Z36_v2-0E", "", ""},
    {"XSD_38", "PIT_DS(6)_Z36L_v2-0E.xsd", "", "PIT_DS(6)_Z36L_v2-0E", "", ""},
    {"XSD_39", "PIT_IP(5)_Z36_v1-0E.xsd", "", "PIT_IP(5)_Z36_v1-0E", "", ""},
    {"XSD_40", "PIT_IP(5)_Z36X_v1-0E.xsd", "", "PIT_IP(5)_Z36X_v1-0E", "", ""},
    {"XSD_41", "PIT_M(10)_Z_v1-0E.xsd", "", "PIT_M(10)_Z_v1-0E", "", ""},
    {"XSD_42", "PIT_MIT(2)_Z36_v5-0E.xsd", "", "PIT_MIT(2)_Z36_v5-0E", "", ""},
    {"XSD_43", "PIT_MIT(2)_Z36X_v5-0E.xsd", "", "PIT_MIT(2)_Z36X_v5-0E", "", ""},
    {"XSD_44", "PIT_NZI(1)_Z36_v5-0E.xsd", "", "PIT_NZI(1)_Z36_v5-0E", "", ""},
    {"XSD_45", "PIT_NZI(1)_Z36X_v5-0E.xsd", "", "PIT_NZI(1)_Z36X_v5-0E", "", ""},
    {"XSD_46", "PIT_O(30)_Z28_v1-0E.xsd", "", "PIT_O(30)_Z28_v1-0E", "", ""},
    {"XSD_47", "PIT_O(30)_Z36LX_v1-0E.xsd", "", "PIT_O(30)_Z36LX_v1-0E", "", ""},
    {"XSD_48", "PIT_O(30)_Z3X_v1-0E.xsd", "", "PIT_O(30)_Z3X_v1-0E", "", ""},
    {"XSD_49", "PIT_PM(1)_Z36_v5-0E.xsd", "", "PIT_PM(1)_Z36_v5-0E", "", ""},
    {"XSD_50", "PIT_PM(1)_Z36X_v5-0E.xsd", "", "PIT_PM(1)_Z36X_v5-0E", "", ""},
    {"XSD_51", "PIT_SE(4)_Z36_v1-0E.xsd", "", "PIT_SE(4)_Z36_v1-0E", "", ""},
    {"XSD_52", "PIT_SE(4)_Z36X_v1-0E.xsd", "", "PIT_SE(4)_Z36X_v1-0E", "", ""},
    {"XSD_53", "PIT_WOT(1)_Z_v1-0E.xsd", "", "PIT_WOT(1)_Z_v1-0E", "", ""},
    {"XSD_54", "PIT_Z(11)_Z36_v2-0E.xsd", "", "PIT_Z(11)_Z36_v2-0E", "", ""},
    {"XSD_55", "PIT_Z(11)_Z36LX_v2-0E.xsd", "", "PIT_Z(11)_Z36LX_v2-0E", "", ""},
    {"XSD_56", "PIT_ZG(8)_Z36_v1-0E.xsd", "", "PIT_ZG(8)_Z36_v1-0E", "", ""},
    {"XSD_57", "PIT_ZG(8)_Z36LX_v1-0E.xsd", "", "PIT_ZG(8)_Z36LX_v1-0E", "", ""},
    {"XSD_58", "PIT-28_B(20)_Z_v1-0E.xsd", "", "PIT-28_B(20)_Z_v1-0E", "", ""},
    {"XSD_59", "PIT-2K(9)_Z_v2-0E.xsd", "", "PIT-2K(9)_Z_v2-0E", "", ""},
    {"XSD_60", "SSE_A(2)_Z_v9-0E.xsd", "", "SSE_A(2)_Z_v9-0E", "", ""},
    {"XSD_61", "SSE-R(5)_Z_v10-0E.xsd", "", "SSE-R(5)_Z_v10-0E", "", ""},
    {"XSD_62", "SSE-R_A(3)_Z_v9-0E.xsd", "", "SSE-R_A(3)_Z_v9-0E", "", ""},
    {"XSD_63", "VAT-UE_5.xsd", "VAT-UE", "VAT-UE (5)", "2021-01-01", ""},
    {"XSD_64", "VAT-UEK_5.xsd", "VAT-UEK", "VATUEK (5)", "2021-01-01", ""},
    {"XSD_65", "StrukturyDanych_v6-0E.xsd", "", "StrukturyDanych_v6-0E", "", ""},
    {"XSD_66", "ElementarneTypyDanych_v6-0E.xsd", "", "ElementarneTypyDanych_v6-0E", "", ""},
    {"XSD_67", "KodyUrzedowSkarbowych_v6-0E.xsd", "", "KodyUrzedowSkarbowych_v6-0E", "", ""},
    {"XSD_68", "KodyKrajow_v6-0E.xsd", "", "KodyKrajow_v6-0E", "", ""},
    {"XSD_69", "DSF-1_2.xsd", "DSF-1", "DSF-1 (2)", "2022-01-01", ""},
    {"XSD_70", "PIT-11_29.xsd", "PIT-11", "PIT-11 (29)", "2024-01-01", ""},
    {"XSD_71", "PIT-4R_13.xsd", "PIT-4R", "PIT-4R (13)", "2023-01-01", ""},
    {"XSD_72", "PIT-8AR_14.xsd", "PIT-8AR", "PIT-8AR (14)", "2024-01-01", ""},
    {"XSD_73", "StrukturyDanych_v13-0E.xsd", "", "StrukturyDanych_v13-0E", "", ""},
    {"XSD_74", "ORD-ZU(3)_v11-0E.xsd", "", "ORD-ZU(3)_v11-0E", "", ""},
    {"XSD_75", "PIT-R(22)_Z_v1-0E.xsd", "", "PIT-R(22)_Z_v1-0E", "", ""},
    {"XSD_76", "PIT-36_32_2026.xsd", "PIT-36", "PIT-36 (32) 3-1E", "2026-01-01", ""},
    {"XSD_77", "PIT-36L_21_2026.xsd", "PIT-36L", "PIT-36L (21) 2-0E", "2026-01-01", ""},
    {"XSD_78", "PIT-28_28.xsd", "PIT-28", "PIT-28 (28)", "2026-01-01", ""},
    {"XSD_79", "KodyKrajow_v14-0E.xsd", "", "KodyKrajow_v14-0E", "", ""},
    {"XSD_80", "ORD-ZU(3)_v12-0E.xsd", "", "ORD-ZU(3)_v12-0E", "", ""},
    {"XSD_81", "PIT_B(23)_Z36_v1-0E.xsd", "", "PIT_B(23)_Z36_v1-0E", "", ""},
    {"XSD_82", "PIT_B(23)_Z36X_v1-0E.xsd", "", "PIT_B(23)_Z36X_v1-0E", "", ""},
    {"XSD_83", "PIT_BR(7)_Z36_v2-0E.xsd", "", "PIT_BR(7)_Z36_v2-0E", "", ""},
    {"XSD_84", "PIT_BR(7)_Z36X_v2-0E.xsd", "", "PIT_BR(7)_Z36X_v2-0E", "", ""},
    {"XSD_85", "PIT_D(31)_Z_v2-0E.xsd", "", "PIT_D(31)_Z_v2-0E", "", ""},
    {"XSD_86", "PIT_DS(6)_Z36_v3-0E.xsd", "", "PIT_DS(6)_Z36_v3-0E", "", ""},
    {"XSD_87", "PIT_DS(6)_Z36L_v3-0E.xsd", "", "PIT_DS(6)_Z36L_v3-0E", "", ""},
    {"XSD_88", "PIT_IP(5)_Z36_v2-0E.xsd", "", "PIT_IP(5)_Z36_v2-0E", "", ""},
    {"XSD_89", "PIT_IP(5)_Z36X_v2-0E.xsd", "", "PIT_IP(5)_Z36X_v2-0E", "", ""},
    {"XSD_90", "PIT_M(10)_Z_v2-0E.xsd", "", "PIT_M(10)_Z_v2-0E", "", ""},
    {"XSD_91", "PIT_MIT(2)_Z36_v6-0E.xsd", "", "PIT_MIT(2)_Z36_v6-0E", "", ""},
    {"XSD_92", "PIT_MIT(2)_Z36X_v6-0E.xsd", "", "PIT_MIT(2)_Z36X_v6-0E", "", ""},
    {"XSD_93", "PIT_NZI(1)_Z36_v6-0E.xsd", "", "PIT_NZI(1)_Z36_v6-0E", "", ""},
    {"XSD_94", "PIT_NZI(1)_Z36X_v6-0E.xsd", "", "PIT_NZI(1)_Z36X_v6-0E", "", ""},
    {"XSD_95", "PIT_O(31)_Z28_v1-0E.xsd", "", "PIT_O(31)_Z28_v1-0E", "", ""},
    {"XSD_96", "PIT_O(31)_Z36LX_v1-0E.xsd", "", "PIT_O(31)_Z36LX_v1-0E", "", ""},
    {"XSD_97", "PIT_O(31)_Z3X_v1-0E.xsd", "", "PIT_O(31)_Z3X_v1-0E", "", ""},
    {"XSD_98", "PIT_PM(1)_Z36_v6-0E.xsd", "", "PIT_PM(1)_Z36_v6-0E", "", ""},
    {"XSD_99", "PIT_PM(1)_Z36X_v6-0E.xsd", "", "PIT_PM(1)_Z36X_v6-0E", "", ""},
    {"XSD_100", "PIT_SE(5)_Z36_v1-0E.xsd", "", "PIT_SE(5)_Z36_v1-0E", "", ""},
    {"XSD_101", "PIT_SE(5)_Z36X_v1-0E.xsd", "", "PIT_SE(5)_Z36X_v1-0E", "", ""},
    {"XSD_102", "PIT_WOT(1)_Z_v2-0E.xsd", "", "PIT_WOT(1)_Z_v2-0E", "", ""},
    {"XSD_103", "PIT_Z(11)_Z36_v3-0E.xsd", "", "PIT_Z(11)_Z36_v3-0E", "", ""},
    {"XSD_104", "PIT_Z(11)_Z36LX_v3-0E.xsd", "", "PIT_Z(11)_Z36LX_v3-0E", "", ""},
    {"XSD_105", "PIT_ZG(8)_Z36_v2-0E.xsd", "", "PIT_ZG(8)_Z36_v2-0E", "", ""},
    {"XSD_106", "PIT_ZG(8)_Z36LX_v2-0E.xsd", "", "PIT_ZG(8)_Z36LX_v2-0E", "", ""},
    {"XSD_107", "PIT-28_B(20)_Z_v2-0E.xsd", "", "PIT-28_B(20)_Z_v2-0E", "", ""},
    {"XSD_108", "PIT-2K(9)_Z_v3-0E.xsd", "", "PIT-2K(9)_Z_v3-0E", "", ""},
    {"XSD_109", "SSE_A(2)_Z_v11-0E.xsd", "", "SSE_A(2)_Z_v11-0E", "", ""},
    {"XSD_110", "SSE-R(5)_Z_v12-0E.xsd", "", "SSE-R(5)_Z_v12-0E", "", ""},
    {"XSD_111", "SSE-R_A(3)_Z_v11-0E.xsd", "", "SSE-R_A(3)_Z_v11-0E", "", ""},
    {"XSD_112", "CIT-8(35)_v1-0E.xsd", "CIT-8", "CIT-8 (35)", "2026-01-01", ""},
    {"XSD_113", "CIT-8_O(20)_Z_v2-0E.xsd", "", "CIT-8_O(20)_Z_v2-0E", "", ""},
    {"XSD_114", "CIT-D(8)_Z_v3-0E.xsd", "", "CIT-D(8)_Z_v3-0E", "", ""},
    {"XSD_115", "CIT_8S(7)_Z_v2-0E.xsd", "", "CIT_8S(7)_Z_v2-0E", "", ""},
    {"XSD_116", "CIT_8SP(7)_Z_v2-0E.xsd", "", "CIT_8SP(7)_Z_v2-0E", "", ""},
    {"XSD_117", "CIT_BR(10)_Z_v3-0E.xsd", "", "CIT_BR(10)_Z_v3-0E", "", ""},
    {"XSD_118", "CIT_F(1)_Z_v2-0E.xsd", "", "CIT_F(1)_Z_v2-0E", "", ""},
    {"XSD_119", "CIT_IP(5)_Z_v3-0E.xsd", "", "CIT_IP(5)_Z_v3-0E", "", ""},
    {"XSD_120", "CIT_KW(4)_Z_v3-0E.xsd", "", "CIT_KW(4)_Z_v3-0E", "", ""},
    {"XSD_121", "CIT_M(2)_Z_v2-0E.xsd", "", "CIT_M(2)_Z_v2-0E", "", ""},
    {"XSD_122", "CIT_MIT(3)_Z_v8-0E.xsd", "", "CIT_MIT(3)_Z_v8-0E", "", ""},
    {"XSD_123", "CIT_NZI(2)_Z_v9-0E.xsd", "", "CIT_NZI(2)_Z_v9-0E", "", ""},
    {"XSD_124", "CIT_PD(2)_Z_v3-0E.xsd", "", "CIT_PD(2)_Z_v3-0E", "", ""},
    {"XSD_125", "CIT_PM(1)_Z_v8-0E.xsd", "", "CIT_PM(1)_Z_v8-0E", "", ""},
    {"XSD_126", "CIT_WOT(1)_Z_v2-0E.xsd", "", "CIT_WOT(1)_Z_v2-0E", "", ""},
    {"XSD_127", "CIT_WW(3)_Z_v7-0E.xsd", "", "CIT_WW(3)_Z_v7-0E", "", ""},
    {"XSD_128", "Schemat_JPK_KR_PD(1)_v1-1.xsd", "JPK_KR_PD", "JPK_KR_PD (1) 1-1", "2025-01-01", ""},
    {"XSD_129", "schemat_13817.xsd", "SFJINZ", "SFJINZ (2)", "", ""},
    {"XSD_130", "schemat_13810.xsd", "SFJINT", "SFJINT (2)", "", ""},
    {"XSD_131", "schemat_13818.xsd", "SFJMAZ", "SFJMAZ (2)", "", ""},
    {"XSD_132", "schemat_13846.xsd", "SFJMAT", "SFJMAT (2)", "", ""},
    {"XSD_133", "schemat_13821.xsd", "SFJMIZ", "SFJMIZ (2)", "", ""},
    {"XSD_134", "schemat_13819.xsd", "SFJMIT", "SFJMIT (2)", "", ""},
    {"XSD_135", "schemat_13822.xsd", "SFJOPZ", "SFJOPZ (2)", "", ""},
    {"XSD_136", "schemat_13820.xsd", "SFJOPT", "SFJOPT (2)", "", ""},
    {"XSD_137", "StrukturyDanychSprFin_v2-0E.xsd", "", "StrukturyDanychSprFin_v2-0E", "", ""},
    {"XSD_138", "JednostkaInnaStrukturyDanychSprFin_v2-0E.xsd", "", "JednostkaInnaStrukturyDanychSprFin_v2-0E", "", ""},
    {"XSD_139", "JednostkaMalaStrukturyDanychSprFin_v2-0E.xsd", "", "JednostkaMalaStrukturyDanychSprFin_v2-0E", "", ""},
    {"XSD_140", "JednostkaMikroStrukturyDanychSprFin_v2-0E.xsd", "", "JednostkaMikroStrukturyDanychSprFin_v2-0E", "", ""},
    {"XSD_141", "JednostkaOpStrukturyDanychSprFin_v2-0E.xsd", "", "JednostkaOpStrukturyDanychSprFin_v2-0E", "", ""},
    {"XSD_142", "KodyPKD_v3-0E.xsd", "", "KodyPKD_v3-0E", "", ""},
    {"XSD_143", "KodyPKD_v4-0E.xsd", "", "KodyPKD_v4-0E", "", ""},
    {"XSD_144", "KodyCechKrajowWaluty_v6-0E.xsd", "", "KodyCechKrajowWaluty_v6-0E", "", ""},
    {"XSD_145", "struktura.xsd", "", "struktura", "", ""},
    {"XSD_146", "meta.xsd", "", "meta", "", ""},
    {"XSD_147", "osoba.xsd", "", "osoba", "", ""},
    {"XSD_148", "instytucja.xsd", "", "instytucja", "", ""},
    {"XSD_149", "adres.xsd", "", "adres", "", ""},
    {"XSD_150", "CountryCode.xsd", "", "CountryCode", "", ""},
    {"XSD_151", "Schemat_JPK_ST_KR(1)_v1-0.xsd", "JPK_ST_KR", "JPK_ST_KR (1) 1-0", "2025-01-01", ""},
    {"XSD_152", "CIT-8(34)_v1-0E.xsd", "CIT-8", "CIT-8 (34)", "2025-01-01", "2025-12-31"},
    {"XSD_153", "CIT-8_O(20)_Z_v1-0E.xsd", "", "CIT-8_O(20)_Z_v1-0E", "", ""},
    {"XSD_154", "CIT-D(8)_Z_v2-0E.xsd", "", "CIT-D(8)_Z_v2-0E", "", ""},
    {"XSD_155", "CIT_8S(7)_Z_v1-0E.xsd", "", "CIT_8S(7)_Z_v1-0E", "", ""},
    {"XSD_156", "CIT_8SP(7)_Z_v1-0E.xsd", "", "CIT_8SP(7)_Z_v1-0E", "", ""},
    {"XSD_157", "CIT_BR(10)_Z_v2-0E.xsd", "", "CIT_BR(10)_Z_v2-0E", "", ""},
    {"XSD_158", "CIT_F(1)_Z_v1-0E.xsd", "", "CIT_F(1)_Z_v1-0E", "", ""},
    {"XSD_159", "CIT_IP(5)_Z_v2-0E.xsd", "", "CIT_IP(5)_Z_v2-0E", "", ""},
    {"XSD_160", "CIT_KW(4)_Z_v2-0E.xsd", "", "CIT_KW(4)_Z_v2-0E", "", ""},
    {"XSD_161", "CIT_M(2)_Z_v1-0E.xsd", "", "CIT_M(2)_Z_v1-0E", "", ""},
    {"XSD_162", "CIT_MIT(3)_Z_v7-0E.xsd", "", "CIT_MIT(3)_Z_v7-0E", "", ""},
    {"XSD_163", "CIT_NZI(2)_Z_v8-0E.xsd", "", "CIT_NZI(2)_Z_v8-0E", "", ""},
    {"XSD_164", "CIT_PD(2)_Z_v2-0E.xsd", "", "CIT_PD(2)_Z_v2-0E", "", ""},
    {"XSD_165", "CIT_PM(1)_Z_v7-0E.xsd", "", "CIT_PM(1)_Z_v7-0E", "", ""},
    {"XSD_166", "CIT_WOT(1)_Z_v1-0E.xsd", "", "CIT_WOT(1)_Z_v1-0E", "", ""},
    {"XSD_167", "CIT_WW(3)_Z_v6-0E.xsd", "", "CIT_WW(3)_Z_v6-0E", "", ""},
    {"XSD_168", "SSE-R(5)_Z_v11-0E.xsd", "", "SSE-R(5)_Z_v11-0E", "", ""},
    {"XSD_169", "SSE_A(2)_Z_v10-0E.xsd", "", "SSE_A(2)_Z_v10-0E", "", ""},
    {"XSD_170", "SSE-R_A(3)_Z_v10-0E.xsd", "", "SSE-R_A(3)_Z_v10-0E", "", ""},
    {"XSD_171", "Schemat_JPK_MAG(1)_v1-0.xsd", "JPK_MAG", "JPK_MAG (1)", "", "2026-12-31"},
    {"XSD_172", "StrukturyDanych_v4-0E.xsd", "", "StrukturyDanych_v4-0E", "", ""},
    {"XSD_173", "ElementarneTypyDanych_v4-0E.xsd", "", "ElementarneTypyDanych_v4-0E", "", ""},
    {"XSD_174", "KodyUrzedowSkarbowych_v4-0E.xsd", "", "KodyUrzedowSkarbowych_v4-0E", "", ""},
    {"XSD_175", "KodyKrajow_v4-1E.xsd", "", "KodyKrajow_v4-1E", "", ""},
    {"XSD_176", "KodyCechKrajow_v3-0E.xsd", "", "KodyCechKrajow_v3-0E", "", ""},
    {"XSD_177", "Schemat_JPK_MAG(2)_v1-0.xsd", "JPK_MAG", "JPK_MAG (2)", "2027-01-01", ""},
    {"XSD_178", "KodyWalut_v1-0E.xsd", "", "KodyWalut_v1-0E", "", ""},
    {"XSD_179", "Schemat_JPK_FA(4)_v1-0.xsd", "JPK_FA", "JPK_FA (4)", "", ""},
    {"XSD_180", "StrukturyDanych_v5-0E.xsd", "", "StrukturyDanych_v5-0E", "", ""},
    {"XSD_181", "ElementarneTypyDanych_v5-0E.xsd", "", "ElementarneTypyDanych_v5-0E", "", ""},
    {"XSD_182", "KodyKrajow_v5-0E.xsd", "", "KodyKrajow_v5-0E", "", ""},
    {"XSD_183", "KodyUrzedowSkarbowych_v5-0E.xsd", "", "KodyUrzedowSkarbowych_v5-0E", "", ""},
};

// Pins the row count, so adding or removing a row fails the build until this number is changed.
static_assert(std::size(kBuiltIn) == 183);

// Set only by TXmlSchemaCatalogOverride. While empty, Entries serves kBuiltIn.
std::optional<std::span<const TBuiltInEntry>> GEntries;
// Set only by TXmlSchemaCatalogOverride. While empty, OfficialHashes serves the compiled resource.
std::optional<QHash<QString, QString>> GHashes;

// Lines "name sha256-hex [address]"; "#" starts a comment line.
QHash<QString, QString> ParseHashTable(const QString& AText) {
  QHash<QString, QString> out;
  // Lines are split on LF, and trimming also drops a trailing CR and surrounding spaces.
  for (const QString& line : AText.split(u'\n')) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    // Fields are split on any whitespace run. Only the first two count, and a further address
    // field is ignored.
    const QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
    // Name and hash are both lower-cased, so lookups must use lower-case file names. A later line
    // for the same name replaces an earlier one, and a line with a single field is skipped.
    if (parts.size() >= 2) out.insert(parts[0].toLower(), parts[1].toLower());
  }
  return out;
}

const QHash<QString, QString>& CompiledHashes() {
  // Read and parsed once, on first call. If the resource cannot be opened the table stays empty
  // for the rest of the run, and ResourceText then rejects every file.
  static const QHash<QString, QString> hashes = [] {
    QFile file(QStringLiteral(":/varenta/jpk/uXmlSchemaHashes.txt"));
    if (!file.open(QIODevice::ReadOnly)) return QHash<QString, QString>();
    return ParseHashTable(QString::fromUtf8(file.readAll()));
  }();
  return hashes;
}

const TBuiltInEntry* EntryOfResource(const QString& AResourceName) {
  // A linear, case-insensitive search over the active entries in which the first match wins.
  for (const TBuiltInEntry& entry : TXmlSchemaCatalog::Entries())
    if (AResourceName.compare(Text(entry.ResourceName), Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

} // namespace

// Resources of a static library register only when something calls their initialiser.
static void EnsureSchemaResources() {
  // The static flag makes registration happen once, before the first read of the hash resource.
  static const bool registered = [] {
    Q_INIT_RESOURCE(uXmlSchemaHashes);
    return true;
  }();
  (void)registered;
}

bool TXmlSchemaFile::AppliesTo(const QDate& ADate) const {
  // Only main schemas have a validity period, so any other file never applies to a date.
  if (!IsMain()) return false;
  // Both bounds are inclusive and an invalid bound is open. With ValidTo on day D, day D applies
  // and D+1 does not.
  if (ValidFrom.isValid() && ADate < ValidFrom) return false;
  if (ValidTo.isValid() && ADate > ValidTo) return false;
  return true;
}

QString TXmlSchemaFile::Description() const {
  // Gives "Code, FileName", or the file name alone when there is no code.
  return Code.isEmpty() ? FileName : Code + QStringLiteral(", ") + FileName;
}

TXmlSchemaSource SchemaSourceOf(int ACode) {
  // Stored code 1 is the program and 2 the server. Any other code throws
  // EArgumentOutOfRangeException.
  switch (ACode) {
  case 1: return xssProgram;
  case 2: return xssServer;
  default:
    throw EArgumentOutOfRangeException(Format(QString::fromUtf8("Nieznane źródło schematu XSD: %d."), ACode));
  }
}

// Appends without checking for a file of the same name.
void AddSchemaFile(TXmlSchemaFiles& AList, const TXmlSchemaFile& AFile) { AList.append(AFile); }

qsizetype IndexOfSchemaFile(const TXmlSchemaFiles& AList, const QString& AFileName) {
  // Matches file names case-insensitively and returns the first index, or -1 when there is no
  // match.
  for (qsizetype i = 0; i < AList.size(); ++i)
    if (AList[i].FileName.compare(AFileName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString StripBom(const QString& AText) {
  // Removes a single leading U+FEFF and nothing else.
  return AText.startsWith(QChar(0xFEFF)) ? AText.mid(1) : AText;
}

QString ContentSha256(const QString& AText) {
  // Base64 of the SHA-256 of the BOM-free text's UTF-8. This differs from the hex digest of the
  // raw bytes that ResourceText compares with the official table.
  return QString::fromLatin1(PlatformSha256(StripBom(AText).toUtf8()).toBase64());
}

QString TargetNamespaceOf(const QString& AText) {
  // Matches the first schema element, with or without a prefix, and captures a double-quoted
  // targetNamespace. A single-quoted value is not found and gives an empty result. For example,
  // <xsd:schema targetNamespace="X"> gives "X".
  static const QRegularExpression pattern(
      QStringLiteral("<(?:\\w+:)?schema\\b[^>]*\\btargetNamespace\\s*=\\s*\"([^\"]*)\""),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch match = pattern.match(AText);
  return match.hasMatch() ? match.captured(1) : QString();
}

QStringList SchemaLocationsOf(const QString& AText) {
  static const QRegularExpression pattern(QStringLiteral("\\bschemaLocation\\s*=\\s*\"([^\"]+)\""),
                                          QRegularExpression::UseUnicodePropertiesOption);
  QStringList out;
  for (const QRegularExpressionMatch& match : pattern.globalMatch(AText)) {
    const QString value = match.captured(1);
    // Keeps only the part after the last slash or backslash, so "dir/B.xsd" and "B.xsd" give the
    // same name.
    const qsizetype slash = std::max(value.lastIndexOf(u'/'), value.lastIndexOf(u'\\'));
    const QString name = value.mid(slash + 1);
    // Names are deduplicated case-insensitively and kept in order of first appearance.
    if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive)) out.append(name);
  }
  return out;
}

std::span<const TBuiltInEntry> TXmlSchemaCatalog::Entries() {
  return GEntries ? *GEntries : std::span<const TBuiltInEntry>(kBuiltIn);
}

const QHash<QString, QString>& TXmlSchemaCatalog::OfficialHashes() {
  // An override returns before the resource is registered or read.
  if (GHashes) return *GHashes;
  EnsureSchemaResources();
  return CompiledHashes();
}

QString TXmlSchemaCatalog::Folder() { return TInstallSettings::SchemaFolder(); }

QDate TXmlSchemaCatalog::ParseCatalogDate(const QString& AText) {
  // Empty text is an open bound and gives a null date.
  if (AText.isEmpty()) return {};
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const QRegularExpressionMatch match = pattern.match(AText);
  // Requires exactly four, two and two digits. A text that matches but forms no real day, such as
  // month 13, still yields an invalid date.
  const QDate date = match.hasMatch()
                         ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
                         : QDate();
  // Malformed text and impossible days both throw EConvertError quoting the text.
  if (!date.isValid())
    throw EConvertError(Format(QString::fromUtf8("Nieprawidłowa data w katalogu schematów: \"%s\"."), AText));
  return date;
}

QString TXmlSchemaCatalog::ResourceText(const QString& AResourceName) {
  // An unknown resource name throws EXmlSchemaError. A missing or mismatching file throws
  // EXmlSchemaUnavailable.
  const TBuiltInEntry* entry = EntryOfResource(AResourceName);
  if (!entry)
    throw EXmlSchemaError(Format(QString::fromUtf8("Brak wbudowanego schematu %s w programie."), AResourceName));
  const QString fileName = Text(entry->FileName);
  const QString folder = Folder();
  // The file is looked up by the entry's file name in the install settings' schema folder.
  QFile file(QDir(folder).filePath(fileName));
  if (!file.open(QIODevice::ReadOnly))
    throw EXmlSchemaUnavailable(Format(
        QString::fromUtf8("Schemat %s nie jest zainstalowany w folderze schematów programu (%s)."), fileName,
        QDir::toNativeSeparators(folder)));
  const QByteArray bytes = file.readAll();
  // The key is lower-cased to match the keys ParseHashTable stores.
  const QString official = OfficialHashes().value(fileName.toLower());
  // The hash covers the raw bytes before BOM removal and is compared as lower-case hex, as
  // QByteArray::toHex produces. A file with no official hash is rejected the same way as a
  // mismatch.
  if (official.isEmpty() || QString::fromLatin1(PlatformSha256(bytes).toHex()) != official)
    throw EXmlSchemaUnavailable(Format(QString::fromUtf8("Plik schematu %s w folderze schematów programu (%s) "
                                                         "nie jest zgodny z wzorem urzędowym - pominięto go."),
                                       fileName, QDir::toNativeSeparators(folder)));
  // Decoded as UTF-8 only after the check, with the BOM removed.
  return StripBom(QString::fromUtf8(bytes));
}

TXmlSchemaFile TXmlSchemaCatalog::EntryFile(const TBuiltInEntry& AEntry) {
  // Builds metadata only, without reading the file. Date parsing can still throw EConvertError.
  TXmlSchemaFile file;
  file.FileName = Text(AEntry.FileName);
  file.Structure = Text(AEntry.Structure);
  file.Code = Text(AEntry.Code);
  file.ValidFrom = ParseCatalogDate(Text(AEntry.ValidFrom));
  file.ValidTo = ParseCatalogDate(Text(AEntry.ValidTo));
  // Every entry gets the same fixed PeriodChanged date and the program source.
  file.PeriodChanged = QDate(2026, 10, 27);
  file.Source = xssProgram;
  return file;
}

TXmlSchemaFile TXmlSchemaCatalog::LoadEntry(const TBuiltInEntry& AEntry) {
  TXmlSchemaFile file = EntryFile(AEntry);
  // Reads and verifies the file, then derives the namespace and base64 content hash from the
  // decoded text.
  file.Content = ResourceText(Text(AEntry.ResourceName));
  file.Namespace = TargetNamespaceOf(file.Content);
  file.Sha256 = ContentSha256(file.Content);
  return file;
}

TXmlSchemaFiles TXmlSchemaCatalog::MainSchemas() {
  TXmlSchemaFiles out;
  for (const TBuiltInEntry& entry : Entries())
    if (*entry.Structure) out.append(EntryFile(entry));
  return out;
}

bool TXmlSchemaCatalog::FindBuiltIn(const QString& AFileName, TXmlSchemaFile& AFile) {
  for (const TBuiltInEntry& entry : Entries()) {
    // Matches the file name case-insensitively. Loading the matching entry throws if its file is
    // missing or fails the hash check.
    if (AFileName.compare(Text(entry.FileName), Qt::CaseInsensitive) == 0) {
      AFile = LoadEntry(entry);
      return true;
    }
  }
  // On no match AFile is reset, so callers never see stale content. The signature lets this serve
  // as SchemaClosure's lookup.
  AFile = TXmlSchemaFile();
  return false;
}

TXmlSchemaFiles SchemaClosure(const TXmlSchemaFile& AMain,
                              const std::function<bool(const QString&, TXmlSchemaFile&)>& AFind,
                              const QString& AMissingText) {
  // The main schema comes first. The list grows while it is walked, so each file added by the
  // inner loop is later scanned for its own references, breadth first.
  TXmlSchemaFiles out{AMain};
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QStringList names = SchemaLocationsOf(out[i].Content);
    for (const QString& name : names) {
      // Names already present are skipped, which also ends reference cycles.
      if (IndexOfSchemaFile(out, name) >= 0) continue;
      TXmlSchemaFile file;
      // AMissingText receives the missing name and the main schema's description as its two
      // arguments.
      if (!AFind(name, file)) throw EXmlSchemaError(Format(AMissingText, name, out[0].Description()));
      out.append(file);
    }
  }
  return out;
}

TXmlSchemaFiles TXmlSchemaCatalog::SchemaSet(const QString& AMainFileName) {
  TXmlSchemaFile main;
  if (!FindBuiltIn(AMainFileName, main))
    throw EXmlSchemaError(Format(QString::fromUtf8("Brak wbudowanego schematu %s."), AMainFileName));
  // A missing main schema throws before any reference is followed.
  return SchemaClosure(main, &TXmlSchemaCatalog::FindBuiltIn,
                       QString::fromUtf8("Brak wbudowanego schematu %s potrzebnego do %s."));
}

// Each constructor sets and flags only the globals it receives, so the destructor clears exactly
// those.
TXmlSchemaCatalogOverride::TXmlSchemaCatalogOverride(std::span<const TBuiltInEntry> AEntries) : FEntries(true) {
  GEntries = AEntries;
}

TXmlSchemaCatalogOverride::TXmlSchemaCatalogOverride(const QHash<QString, QString>& AHashes) : FHashes(true) {
  GHashes = AHashes;
}

TXmlSchemaCatalogOverride::TXmlSchemaCatalogOverride(std::span<const TBuiltInEntry> AEntries,
                                                     const QHash<QString, QString>& AHashes)
    : FEntries(true), FHashes(true) {
  GEntries = AEntries;
  GHashes = AHashes;
}

// Resets each flagged global to empty, which returns Entries or OfficialHashes to the built-in
// data, not to an earlier override's value.
TXmlSchemaCatalogOverride::~TXmlSchemaCatalogOverride() {
  if (FEntries) GEntries.reset();
  if (FHashes) GHashes.reset();
}
