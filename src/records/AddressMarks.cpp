/*
 * Keeps a per-address register of delivery failures in one settings document in the folder. Each
 * address is a section keyed by its normalised form, and ReadMark and WriteMark convert between a
 * section and a TAddressMark. Reads open the document fresh on each call. Every write goes through
 * change, which takes the folder's write lock, rereads the document from disk, applies one edit
 * and saves only when that edit asks for it.
 */
#include "AddressMarks.h"

#include "Document.h"
#include "LocaleText.h"
#include "SharedFolder.h"

#include <QDir>

namespace quillo {

namespace {
const QString kNone = QStringLiteral("None");
const QString kName = QStringLiteral("Enderecos");
const QString kExt = QStringLiteral(".recusa");

QString Key(const QString& aAddress) {
    // A section's name is one line of the document: no tag characters in it.
    return aAddress.trimmed().toLower().remove(u'<').remove(u'>').remove(u'\r').remove(u'\n');
}

// Missing keys fall back to an empty default, so an absent "Adiados" reads as 0 and an absent
// "Estado" as not failing.
TAddressMark ReadMark(TIniManager& aDoc, const QString& aSection) {
    TAddressMark m;
    auto text = [&](const char* key) {
        return aDoc.ReadKey(aSection, QLatin1StringView(key), kNone, QString(), ktString)
            ->AsString();
    };
    m.address = aSection;
    m.failing = text("Estado") == QLatin1String("recusado");
    m.softInARow = text("Adiados").toInt();
    const QString when = text("Quando");
    const auto d = TextToDate(when.section(u' ', 0, 0));
    const auto t = TextToTime(when.section(u' ', 1, 1));
    // The date and time are stored as one text separated by a space. If either half fails to
    // parse, when stays an invalid QDateTime.
    if (d && t) m.when = QDateTime(*d, *t);
    m.status = text("Situacao");
    m.reason = text("Motivo");
    m.loanID = text("Emprestimo");
    m.reports = aDoc.ReadMult(aSection, QStringLiteral("Relatorios"), kNone);
    return m;
}

// Rewrites every field of the section named by m.address, so the mark must already carry its key.
void WriteMark(TIniManager& aDoc, const TAddressMark& m) {
    auto text = [&](const char* key, const QString& value) {
        aDoc.WriteKey(m.address, QLatin1StringView(key), value, ktString, kNone);
    };
    text("Estado", m.failing ? QStringLiteral("recusado") : QStringLiteral("adiado"));
    text("Adiados", QString::number(m.softInARow));
    text("Quando", DateTimeText(m.when));
    text("Situacao", m.status);
    text("Motivo", m.reason.simplified());
    text("Emprestimo", m.loanID);
    // Only the last 20 report IDs are kept. With 25, mid(5) keeps entries 5 to 24, so a report
    // older than those could be counted again.
    aDoc.WriteMult(m.address, QStringLiteral("Relatorios"),
                   m.reports.mid(qMax(0, int(m.reports.size()) - 20)), kNone);
}
}  // namespace

TAddressMarks::TAddressMarks(const QString& aFolder) : FFolder(aFolder) {}

QString TAddressMarks::FileNameIn(const QString& aFolder) {
    return QDir(aFolder).filePath(kName + kExt);
}

std::vector<TAddressMark> TAddressMarks::list() const {
    std::vector<TAddressMark> out;
    TIniManager doc(FFolder, kName, kExt);
    doc.GetSectionList();
    for (const QString& section : doc.p_SectionList()) out.push_back(ReadMark(doc, section));
    return out;
}

std::optional<TAddressMark> TAddressMarks::find(const QString& aAddress) const {
    const QString key = Key(aAddress);
    // An empty key never matches a section, so it returns nothing without opening the document.
    if (key.isEmpty()) return std::nullopt;
    TIniManager doc(FFolder, kName, kExt);
    if (!doc.GetSection(key)) return std::nullopt;
    return ReadMark(doc, key);
}

QStringList TAddressMarks::failing() const {
    QStringList out;
    for (const TAddressMark& m : list())
        if (m.failing) out << m.address;
    return out;
}

// When aChange returns false there is nothing to save and the result is true. False means only
// that the lock or the save failed.
bool TAddressMarks::change(const std::function<bool(TIniManager&)>& aChange) const {
    const TFolderWriteLock lock(FFolder);
    if (!lock.locked()) return false;
    TIniManager doc(FFolder, kName, kExt);
    return !aChange(doc) || doc.Save(kName, toNone, toNone);
}

bool TAddressMarks::report(const QString& aAddress, bool aHard, const QString& aReportId,
                           const QDateTime& aWhen, const QString& aStatus, const QString& aReason,
                           const QString& aLoanID) {
    const QString key = Key(aAddress);
    if (key.isEmpty()) return false;
    return change([&](TIniManager& doc) {
        TAddressMark m = doc.GetSection(key) ? ReadMark(doc, key) : TAddressMark{};
        m.address = key;
        // A report already counted makes the edit decline, so nothing is saved and report still
        // returns true.
        if (!aReportId.isEmpty() && m.reports.contains(aReportId)) return false;
        if (!aReportId.isEmpty()) m.reports << aReportId;
        // A hard report marks the address at once. For soft reports the counter rises first: 2
        // becomes 3, which reaches kSoftLimit, so the third soft report in a row marks it. Once
        // set, failing is not reset here.
        if (aHard || ++m.softInARow >= kSoftLimit) m.failing = true;
        m.when = aWhen;
        m.status = aStatus;
        m.reason = aReason;
        m.loanID = aLoanID;
        WriteMark(doc, m);
        return true;
    });
}

bool TAddressMarks::answered(const QString& aAddress) {
    const QString key = Key(aAddress);
    return change([&](TIniManager& doc) {
        if (!doc.GetSection(key)) return false;
        TAddressMark m = ReadMark(doc, key);
        // A reply resets only the soft streak. A failing address stays marked until clear, and a
        // zero streak needs no save.
        if (m.failing || m.softInARow == 0) return false;
        m.softInARow = 0;
        WriteMark(doc, m);
        return true;
    });
}

// Removing the whole section drops the streak, the failing flag and the report history together.
bool TAddressMarks::clear(const QString& aAddress) {
    const QString key = Key(aAddress);
    return change([&](TIniManager& doc) {
        if (!doc.GetSection(key)) return false;
        doc.DelSection(key);
        return true;
    });
}

}  // namespace quillo
