/*
 * Puts the four registers (loans, things, people, messages) behind one TRecordSet interface so a
 * conflict copy can be compared with the live register. RegisterKindOfFile maps a file's extension
 * to a kind. LiveRecordSet wraps the manager a Registers object already holds, while FileRecordSet
 * builds and owns a manager for a file on disk. FindConflictCopies lists the copies in a folder
 * with the register each belongs to, and Differences compares two sets by per-key digests, giving
 * both sides' fields and a title for each differing key. take and addBoth then move records into a
 * set, and save writes it.
 */
#include "RegisterRecords.h"

#include "LoanSections.h"
#include "Loans.h"
#include "Messages.h"
#include "People.h"
#include "Registers.h"
#include "Things.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace quillo {

std::optional<TRegisterKind> RegisterKindOfFile(const QString& aFileName) {
    // suffix() is the text after the last dot and the comparison is case-sensitive, so "casa.PESS"
    // or "x.recado" yields no kind.
    const QString ext = QFileInfo(aFileName).suffix();
    if (ext == QLatin1StringView("empst")) return TRegisterKind::Loans;
    if (ext == QLatin1StringView("coisa")) return TRegisterKind::Things;
    if (ext == QLatin1StringView("pess")) return TRegisterKind::People;
    if (ext == QLatin1StringView("Recado")) return TRegisterKind::Messages;
    return std::nullopt;
}

// Does nothing by default; of the sets here only LoansSet, whose keepsBoth is true, copies the
// record in.
void TRecordSet::addBoth(TRecordSet&, const QString&) {}

namespace {

// The register's name without its extension, as the managers take it.
QString baseNameOf(const QString& aFileName) {
    // completeBaseName drops only the last extension: "Casa.2.pess" gives "Casa.2".
    return QFileInfo(aFileName).completeBaseName();
}

// Each kind over a manager it owns or borrows.
template <class Manager>
class ManagerSet : public TRecordSet {
  public:
    // aManager is the object worked on; aOwned, when given, holds that same object so it dies with
    // the set; without it the manager is borrowed and must outlive the set.
    ManagerSet(Manager& aManager, std::unique_ptr<Manager> aOwned = nullptr)
        : FManager(aManager), FOwned(std::move(aOwned)) {}
    Manager& manager() { return FManager; }

  protected:
    Manager& FManager;
    std::unique_ptr<Manager> FOwned;
};

class LoansSet : public ManagerSet<TEmprestimoManager> {
  public:
    using ManagerSet::ManagerSet;
    TRegisterKind kind() const override { return TRegisterKind::Loans; }
    TRecordDigests digests() override { return FManager.digests(); }
    QString title(const QString& aKey) override {
        const TEmprestimo* e = FManager.byID(aKey);
        if (!e) return aKey;
        // The loan's OQ field with TABs turned into spaces, then the second TAB field of its Quem
        // field.
        return QStringLiteral("%1, com %2")
            .arg(QString(e->p_OQ()).replace(u'\t', u' '), e->p_Quem().section(u'\t', 1));
    }
    QStringList fields(const QString& aKey) override {
        const TEmprestimo* e = FManager.byID(aKey);
        return e ? LoanFields(*e) : QStringList();
    }
    void take(TRecordSet& aFrom, const QString& aKey) override {
        // aFrom must be a LoansSet, as the static cast assumes; each set's take and addBoth
        // likewise need a set of their own kind.
        FManager.takeFrom(static_cast<LoansSet&>(aFrom).manager(), aKey);
    }
    bool keepsBoth() const override { return true; }
    void addBoth(TRecordSet& aFrom, const QString& aKey) override {
        // Adds a copy of their loan alongside ours instead of replacing it; a key missing in aFrom
        // adds nothing.
        if (const TEmprestimo* e = static_cast<LoansSet&>(aFrom).manager().byID(aKey))
            FManager.addCopyOf(*e);
    }
    bool save() override { return FManager.save(); }
};

class ThingsSet : public ManagerSet<TCoisaManager> {
  public:
    using ManagerSet::ManagerSet;
    TRegisterKind kind() const override { return TRegisterKind::Things; }
    TRecordDigests digests() override { return FManager.digests(); }
    QString title(const QString& aKey) override {
        const TCoisa* c = FManager.byKey(aKey);
        return c ? c->p_Tipo() + u' ' + c->p_ID() : aKey;
    }
    QStringList fields(const QString& aKey) override {
        const TCoisa* c = FManager.byKey(aKey);
        return c ? TCoisaManager::FieldsOf(*c) : QStringList();
    }
    void take(TRecordSet& aFrom, const QString& aKey) override {
        FManager.takeFrom(static_cast<ThingsSet&>(aFrom).manager(), aKey);
    }
    bool save() override { return FManager.save(); }
};

class PeopleSet : public ManagerSet<TPessFile> {
  public:
    using ManagerSet::ManagerSet;
    TRegisterKind kind() const override { return TRegisterKind::People; }
    TRecordDigests digests() override { return FManager.digests(); }
    QString title(const QString& aKey) override {
        const TPessData* p = FManager.byKey(aKey);
        return p ? p->p_Nome() : aKey;
    }
    QStringList fields(const QString& aKey) override {
        const TPessData* p = FManager.byKey(aKey);
        // A deleted person gives no fields, so Differences takes the title from the other side.
        return p && !p->p_Deleted() ? TPessFile::FieldsOf(*p) : QStringList();
    }
    void take(TRecordSet& aFrom, const QString& aKey) override {
        FManager.takeFrom(static_cast<PeopleSet&>(aFrom).manager(), aKey);
    }
    bool save() override { return FManager.save(); }
};

class MessagesSet : public ManagerSet<TRecadoManager> {
  public:
    using ManagerSet::ManagerSet;
    TRegisterKind kind() const override { return TRegisterKind::Messages; }
    TRecordDigests digests() override { return FManager.digests(); }
    QString title(const QString& aKey) override {
        const TRecado* r = FManager.byKey(aKey);
        return r ? r->p_Title() : aKey;
    }
    QStringList fields(const QString& aKey) override {
        const TRecado* r = FManager.byKey(aKey);
        return r && !r->p_Deleted() ? TRecadoManager::FieldsOf(*r) : QStringList();
    }
    void take(TRecordSet& aFrom, const QString& aKey) override {
        FManager.takeFrom(static_cast<MessagesSet&>(aFrom).manager(), aKey);
    }
    bool save() override { return FManager.Save(true); }
};

}  // namespace

// The returned set borrows the manager from aRegisters and must not outlive it.
std::unique_ptr<TRecordSet> LiveRecordSet(Registers& aRegisters, TRegisterKind aKind) {
    switch (aKind) {
        case TRegisterKind::Loans:
            return std::make_unique<LoansSet>(aRegisters.emprestimos());
        case TRegisterKind::Things:
            return std::make_unique<ThingsSet>(aRegisters.coisas());
        case TRegisterKind::People:
            return std::make_unique<PeopleSet>(aRegisters.pessoas());
        case TRegisterKind::Messages:
            return std::make_unique<MessagesSet>(aRegisters.recados());
    }
    return nullptr;
}

std::unique_ptr<TRecordSet> FileRecordSet(const QString& aFolder, const QString& aFileName) {
    const auto kind = RegisterKindOfFile(aFileName);
    // An unknown extension gives no set.
    if (!kind) return nullptr;
    const QString name = baseNameOf(aFileName);
    switch (*kind) {
        case TRegisterKind::Loans: {
            // Loans and messages take the name then the folder; things and people take the folder
            // then the name.
            auto m = std::make_unique<TEmprestimoManager>(name, aFolder);
            // Log loading is set to lazy before initialize is called.
            m->set_p_LogLoading(TLogLoading::Lazy);
            m->initialize();
            // The reference is taken before the pointer moves into the set; moving a unique_ptr
            // leaves the object in place, so the reference stays valid.
            TEmprestimoManager& ref = *m;
            return std::make_unique<LoansSet>(ref, std::move(m));
        }
        case TRegisterKind::Things: {
            auto m = std::make_unique<TCoisaManager>(aFolder, name);
            TCoisaManager& ref = *m;
            return std::make_unique<ThingsSet>(ref, std::move(m));
        }
        case TRegisterKind::People: {
            auto m = std::make_unique<TPessFile>(aFolder, name);
            TPessFile& ref = *m;
            return std::make_unique<PeopleSet>(ref, std::move(m));
        }
        case TRegisterKind::Messages: {
            auto m = std::make_unique<TRecadoManager>(name, aFolder);
            TRecadoManager& ref = *m;
            return std::make_unique<MessagesSet>(ref, std::move(m));
        }
    }
    return nullptr;
}

std::vector<TConflictCopy> FindConflictCopies(const QString& aFolder) {
    // Syncthing: "Name.sync-conflict-20261217-101500-ABCDEFG.ext"; Nextcloud and Dropbox:
    // "Name (conflicted copy 2026-12-17 101500).ext", "Name (Ana's conflicted copy ...).ext";
    // other tools and languages word it alike ("conflict", "conflito" in the mark).
    static const QRegularExpression copy(
        QStringLiteral(R"(^(.+?)(?:\.sync-conflict-[0-9]{8}-[0-9]{6}(?:-[A-Za-z0-9]+)?|)"
                       R"( \([^()]*confli(?:ct|t)[^()]*\))\.([A-Za-z]+)$)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<TConflictCopy> out;
    // Only plain files, in name order, so the result is ordered by copy name.
    const QStringList files = QDir(aFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch m = copy.match(file);
        if (!m.hasMatch()) continue;
        // The register name is rebuilt from base and extension:
        // "Casa.sync-conflict-20261217-101500-ABCDEFG.pess" gives "Casa.pess", of kind People.
        const QString registerFile = m.captured(1) + u'.' + m.captured(2);
        const auto kind = RegisterKindOfFile(registerFile);
        // A conflict copy of a file that is no register is skipped.
        if (!kind) continue;
        out.push_back({file, registerFile, *kind});
    }
    return out;
}

std::vector<TRecordDifference> Differences(TRecordSet& aOurs, TRecordSet& aTheirs) {
    const TRecordDigests ours = aOurs.digests();
    const TRecordDigests theirs = aTheirs.digests();
    // The union of both sides' keys, sorted so std::unique can drop the doubles.
    QStringList keys = ours.keys() + theirs.keys();
    keys.sort();
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<TRecordDifference> out;
    for (const QString& key : keys) {
        // value() of a key a side lacks gives a default-constructed digest, so a record on one
        // side only is listed whenever its digest differs from that default.
        if (ours.value(key) == theirs.value(key)) continue;
        TRecordDifference d;
        d.key = key;
        d.ours = aOurs.fields(key);
        d.theirs = aTheirs.fields(key);
        // The title comes from our side unless ours has no fields (missing, or deleted for people
        // and messages), then from theirs.
        d.title = d.ours.isEmpty() ? aTheirs.title(key) : aOurs.title(key);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace quillo
