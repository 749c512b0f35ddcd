/*
 * Keeps the conflicts register, one document section per conflict, and carries out a merge plan
 * against it. list() reads every section back into a TConflict. add and remove each open the
 * document afresh under the folder's write lock, change one section and save the whole document.
 * Line lists are stored through encoded and read back through decoded. ApplyMerge sends the plan's
 * steps to the register's callbacks in TMergeSides, stores each conflict with add and logs each
 * step and a summary.
 */
#include "Conflicts.h"

#include "Clock.h"
#include "Document.h"
#include "Exceptions.h"
#include "LocaleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quillo {

namespace {
const QString kNone = QStringLiteral("None");
const QString kName = QStringLiteral("Conflitos");
const QString kExt = QStringLiteral(".conflito");

// The document format has no escaping and a record's document is made of tag lines: kept as
// they are they would open sections of this register. '<' and '%' are written as %3C and %25.
QStringList encoded(const QStringList& aLines) {
    QStringList out;
    out.reserve(aLines.size());
    // '%' is replaced before '<', so a line's own "%3C" survives the round trip: "a%3C" is written
    // as "a%253C", not "a<".
    for (const QString& line : aLines)
        out << QString(line)
                   .replace(u'%', QStringLiteral("%25"))
                   .replace(u'<', QStringLiteral("%3C"));
    return out;
}
QStringList decoded(const QStringList& aLines) {
    QStringList out;
    out.reserve(aLines.size());
    // Decoding runs in the reverse order of encoding. Decoding %25 first would turn "a%253C" into
    // "a%3C" and then into "a<", which would change the line's own text.
    for (const QString& line : aLines)
        out << QString(line)
                   .replace(QStringLiteral("%3C"), QStringLiteral("<"))
                   .replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}
}  // namespace

TConflictRegister::TConflictRegister(const QString& aFolder) : FFolder(aFolder) {}

QString TConflictRegister::FileNameIn(const QString& aFolder) {
    return QDir(aFolder).filePath(kName + kExt);
}

// Reads without the folder's lock. Each section becomes one TConflict, with the section name as
// its id, in the order p_SectionList gives.
std::vector<TConflict> TConflictRegister::list() const {
    std::vector<TConflict> out;
    TIniManager doc(FFolder, kName, kExt);
    doc.GetSectionList();
    for (const QString& section : doc.p_SectionList()) {
        TConflict c;
        c.id = section;
        auto text = [&](const char* key) {
            return doc.ReadKey(section, QLatin1StringView(key), kNone, QString(), ktString)
                ->AsString();
        };
        c.registro = text("Registro");
        c.chave = text("Chave");
        c.quando = text("Quando");
        c.programa = text("Programa");
        c.origem = text("Origem");
        // The three line lists were encoded by add, so decoding them gives back the lines as they
        // were given.
        c.nosso = decoded(doc.ReadMult(section, QStringLiteral("Nosso"), kNone));
        c.deles = decoded(doc.ReadMult(section, QStringLiteral("Deles"), kNone));
        c.documento = decoded(doc.ReadMult(section, QStringLiteral("Documento"), kNone));
        out.push_back(std::move(c));
    }
    return out;
}

// Returns false without writing when the lock cannot be taken. The document is read only after the
// lock is taken, so the id check and the save work on the file as it is now.
bool TConflictRegister::add(TConflict c) {
    const TFolderWriteLock lock(FFolder);
    if (!lock.locked()) return false;
    TIniManager doc(FFolder, kName, kExt);
    // These are filled only when empty, so a caller's own values are kept.
    if (c.quando.isEmpty()) c.quando = DateTimeText(Now());
    if (c.programa.isEmpty()) c.programa = QCoreApplication::applicationName();
    if (c.id.isEmpty()) {
        // The same record may clash more than once: each conflict is a section of its own.
        const QString base = QFileInfo(c.registro).completeBaseName() + u' ' + c.chave + u' ' +
                             Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        c.id = base;
        // The id is the record file's base name, the key and the time to the millisecond. When a
        // section of that name exists, "-2", "-3" and so on are added until a name is free.
        for (int n = 2; doc.GetSection(c.id); ++n) c.id = base + u'-' + QString::number(n);
    }
    auto text = [&](const char* key, const QString& value) {
        doc.WriteKey(c.id, QLatin1StringView(key), value, ktString, kNone);
    };
    text("Registro", c.registro);
    text("Chave", c.chave);
    text("Quando", c.quando);
    text("Programa", c.programa);
    text("Origem", c.origem);
    doc.WriteMult(c.id, QStringLiteral("Nosso"), encoded(c.nosso), kNone);
    doc.WriteMult(c.id, QStringLiteral("Deles"), encoded(c.deles), kNone);
    doc.WriteMult(c.id, QStringLiteral("Documento"), encoded(c.documento), kNone);
    return doc.Save(kName, toNone, toNone);
}

bool TConflictRegister::remove(const QString& aId) {
    const TFolderWriteLock lock(FFolder);
    if (!lock.locked()) return false;
    TIniManager doc(FFolder, kName, kExt);
    // An id that is not there counts as removed: true, with nothing saved.
    if (!doc.GetSection(aId)) return true;
    doc.DelSection(aId);
    return doc.Save(kName, toNone, toNone);
}

void AddField(QStringList& aOut, const QString& aName, const QString& aValue) {
    aOut << aName + QStringLiteral(": ") + aValue;
}

// For example, name "Obs" with lines {"a", "b"} adds "Obs:", "  a" and "  b"; an empty list adds
// only "Obs:".
void AddField(QStringList& aOut, const QString& aName, const QStringList& aLines) {
    aOut << aName + u':';
    for (const QString& line : aLines) aOut << QStringLiteral("  ") + line;
}

// Changed and new records both go through the sides' takeTheirs, which adds the record when it is
// missing. Removals run after both.
void ApplyMerge(const TMergePlan& aPlan, const TMergeSides& aSides) {
    for (const QString& key : aPlan.takeTheirs) aSides.takeTheirs(key);
    for (const QString& key : aPlan.addTheirs) aSides.takeTheirs(key);
    for (const QString& key : aPlan.removeOurs) aSides.removeOurs(key);
    TConflictRegister conflicts(aSides.folder);
    for (const QString& key : aPlan.conflicts) {
        TConflict c;
        c.registro = QFileInfo(aSides.fileName).fileName();
        c.chave = key;
        c.origem = QStringLiteral("Gravação de outro programa");
        c.nosso = aSides.oursFields(key);
        c.deles = aSides.theirsFields(key);
        c.documento = aSides.theirsDocument(key);
        // A conflict that could not be stored is still logged, with the log text saying so.
        // Nothing here replaces this program's version of the record.
        const bool kept = conflicts.add(c);
        ExceptionHandler().set_iLogString(
            QStringLiteral("%1 %2: \"%3\" mudou aqui e em outro programa; fica a versão deste, a "
                           "do outro %4 em Conflitos")
                .arg(aSides.what, aSides.fileName, key,
                     kept ? QStringLiteral("foi guardada")
                          : QStringLiteral("NÃO pôde ser guardada")));
    }
    // These records were removed by the other writer and changed here. They are only logged, not
    // stored as conflicts.
    for (const QString& key : aPlan.keptOurs)
        ExceptionHandler().set_iLogString(
            QStringLiteral(
                "%1 %2: \"%3\" saiu em outro programa e mudou neste; fica a versão deste")
                .arg(aSides.what, aSides.fileName, key));
    ExceptionHandler().set_iLogString(
        QStringLiteral("%1 %2: mudado por outro programa; juntado antes de gravar (%3 mudado(s), "
                       "%4 novo(s), %5 retirado(s), %6 conflito(s))")
            .arg(aSides.what, aSides.fileName)
            .arg(aPlan.takeTheirs.size())
            .arg(aPlan.addTheirs.size())
            .arg(aPlan.removeOurs.size())
            .arg(aPlan.conflicts.size()));
}

}  // namespace quillo
