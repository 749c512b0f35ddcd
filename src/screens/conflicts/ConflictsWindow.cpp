/*
 * Lets the user settle differences between the registers and other versions of their records. Rows
 * come from two sources: conflicts kept in TConflictRegister, and conflict copy files, which
 * expand into one row per record difference not settled in this dialog. FItems runs parallel to
 * the list's rows, and current() maps the row back. Choices write the live register or the
 * conflict register, then done() logs and calls fill() to rebuild everything. FOthers caches the
 * other side's record set per copy file or conflict id. FTempDirs keeps the temporary folders that
 * back kept conflicts' sets.
 */
#include "ConflictsWindow.h"

#include "Exceptions.h"
#include "Questions.h"
#include "Registers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Conflitos");

QString registerName(const QString& aFile) {
    // For example, "emprestimos.txt" gives "emprestimos" and "a.b.txt" gives "a.b".
    return QFileInfo(aFile).completeBaseName();
}
// What the user calls a kept conflict's record: the first field of the other version (the
// thing of a loan, the identification of a thing...), else its key.
QString keptTitle(const quillo::TConflict& aConflict) {
    // Takes the text after the first colon of the first line: "Coisa: Furadeira" gives
    // "Furadeira". A line without a colon gives an empty title, so the key is used.
    const QString title = aConflict.deles.value(0).section(u':', 1).trimmed();
    return title.isEmpty() ? aConflict.chave : title;
}
}  // namespace

TfrmConflitos::TfrmConflitos(Registers& aRegisters, QWidget* aParent)
    : QDialog(aParent), FRegisters(aRegisters), FFolder(aRegisters.dataFolder()) {
    setObjectName(QStringLiteral("frmConflitos"));
    setWindowTitle(kTitle);
    build();
    fill();
}

TfrmConflitos::~TfrmConflitos() = default;

// Counts kept conflicts plus copy files, not their differences, so it needs no dialog or register.
int TfrmConflitos::CountIn(const QString& aFolder) {
    return int(quillo::TConflictRegister(aFolder).list().size() +
               quillo::FindConflictCopies(aFolder).size());
}

void TfrmConflitos::build() {
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Registros que este programa e outro (o envio de lembretes, outro computador, um "
        "programa de sincronização) mudaram de jeitos diferentes. Escolha a versão que fica."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    lstConflitos = new QListWidget();
    lstConflitos->setObjectName(QStringLiteral("lstConflitos"));
    lstConflitos->setAccessibleName(kTitle);
    layout->addWidget(lstConflitos, 1);
    auto* sides = new QHBoxLayout();
    // The label pointer may be null when the caller does not need the label; the text pointer is
    // always set.
    auto side = [&](const QString& aTitle, QLabel** aLabel, QPlainTextEdit** aText,
                    const QString& aName) {
        auto* column = new QVBoxLayout();
        auto* label = new QLabel(aTitle);
        // A long copy name wraps instead of widening its side.
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
        auto* text = new QPlainTextEdit();
        text->setObjectName(aName);
        text->setAccessibleName(aTitle);
        text->setReadOnly(true);
        // NoWrap keeps each field on one line, so the two sides line up field by field.
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        label->setBuddy(text);
        column->addWidget(text, 1);
        sides->addLayout(column, 1);
        if (aLabel) *aLabel = label;
        *aText = text;
    };
    side(QStringLiteral("Versão no registro"), nullptr, &mmoNosso, QStringLiteral("mmoNosso"));
    side(QStringLiteral("Outra versão"), &lblDeles, &mmoDeles, QStringLiteral("mmoDeles"));
    layout->addLayout(sides, 2);
    auto* buttons = new QHBoxLayout();
    auto button = [&](const QString& aText, const QString& aName) {
        auto* b = new QPushButton(aText);
        b->setObjectName(aName);
        buttons->addWidget(b);
        return b;
    };
    btnManterEsta = button(QStringLiteral("Manter a do registro"), QStringLiteral("btnManterEsta"));
    btnManterOutra = button(QStringLiteral("Manter a outra"), QStringLiteral("btnManterOutra"));
    btnManterAmbas = button(QStringLiteral("Manter as duas"), QStringLiteral("btnManterAmbas"));
    btnManterAmbas->setToolTip(
        QStringLiteral("A outra versão fica como um segundo empréstimo, ao lado deste"));
    btnRemoverCopia =
        button(QStringLiteral("Remover a cópia..."), QStringLiteral("btnRemoverCopia"));
    buttons->addStretch(1);
    btnFechar = button(QStringLiteral("Fechar"), QStringLiteral("btnFechar"));
    layout->addLayout(buttons);
    lblStatus = new QLabel();
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);
    connect(lstConflitos, &QListWidget::currentRowChanged, this, [this] { showCurrent(); });
    connect(btnManterEsta, &QPushButton::clicked, this, [this] { keepThis(); });
    connect(btnManterOutra, &QPushButton::clicked, this, [this] { keepOther(false); });
    connect(btnManterAmbas, &QPushButton::clicked, this, [this] { keepOther(true); });
    connect(btnRemoverCopia, &QPushButton::clicked, this, [this] { removeCopy(); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 600);
}

void TfrmConflitos::fill() {
    // Keeps the row to restore after the rebuild; with no current row, the first is used.
    const int row = std::max(0, lstConflitos->currentRow());
    FItems.clear();
    // Dropping the cached sets makes every rebuild read the copies and kept versions again.
    FOthers.clear();
    lstConflitos->clear();
    for (quillo::TConflict& c : quillo::TConflictRegister(FFolder).list()) {
        // The fields are kind, conflict, copy and difference; a kept conflict has no copy or
        // difference.
        Item item{Item::Kept, std::move(c), {}, {}};
        lstConflitos->addItem(QStringLiteral("%1 (%2, mudado por %3 em %4)")
                                  .arg(keptTitle(item.conflict),
                                       registerName(item.conflict.registro), item.conflict.programa,
                                       item.conflict.quando));
        FItems.push_back(std::move(item));
    }
    for (const quillo::TConflictCopy& copy : quillo::FindConflictCopies(FFolder)) {
        Item item{Item::Copy, {}, copy, {}};
        std::vector<quillo::TRecordDifference> differences;
        if (quillo::TRecordSet* other = otherSet(item)) {
            auto live = quillo::LiveRecordSet(FRegisters, copy.kind);
            differences = quillo::Differences(*live, *other);
        }
        // A settled key is the copy's file name and the record key joined by a newline, for
        // example "emprestimos (1).txt\n42".
        const auto settled = [&](const quillo::TRecordDifference& d) {
            return FSettled.contains(copy.fileName + u'\n' + d.key);
        };
        // all_of is true for no differences, so a copy equal to the register still gets one row
        // from which it can be removed.
        if (std::all_of(differences.begin(), differences.end(), settled)) {
            // Still listed, so that the copy can be removed from here.
            lstConflitos->addItem(
                (differences.empty() ? QStringLiteral("Cópia em conflito %1: igual ao registro")
                                     : QStringLiteral("Cópia em conflito %1: nada mais a escolher"))
                    .arg(copy.fileName));
            FItems.push_back(std::move(item));
            continue;
        }
        // Each unsettled difference gets its own item, a copy of the base with that difference
        // filled in.
        for (quillo::TRecordDifference& d : differences) {
            if (settled(d)) continue;
            Item one = item;
            one.difference = std::move(d);
            // What tells the records apart first: the copy's long name after it.
            lstConflitos->addItem(QStringLiteral("%1 (cópia em conflito %2)")
                                      .arg(one.difference.title, copy.fileName));
            FItems.push_back(std::move(one));
        }
    }
    if (FItems.empty()) lblStatus->setText(QStringLiteral("Nenhum conflito."));
    // Restores the earlier row, clamped to the last one; an empty list gives -1, which leaves no
    // current row.
    lstConflitos->setCurrentRow(std::min(row, lstConflitos->count() - 1));
    showCurrent();
    // The keyboard stays in the window: on the list, or on "Fechar" when nothing is left.
    if (lstConflitos->count() > 0) {
        lstConflitos->setFocus();
    } else {
        btnFechar->setDefault(true);
        btnFechar->setFocus();
    }
}

const TfrmConflitos::Item* TfrmConflitos::current() const {
    const int row = lstConflitos->currentRow();
    // A row outside FItems, including -1, gives null, and each action then returns early.
    return row >= 0 && row < int(FItems.size()) ? &FItems[size_t(row)] : nullptr;
}

quillo::TRecordSet* TfrmConflitos::otherSet(const Item& aItem) {
    // Cached by copy file name, or by conflict id for kept conflicts.
    const QString key = aItem.kind == Item::Copy ? aItem.copy.fileName : aItem.conflict.id;
    // operator[] creates an empty entry on first use, and that entry is filled below.
    auto& set = FOthers[key];
    if (set) return set.get();
    if (aItem.kind == Item::Copy) {
        set = quillo::FileRecordSet(FFolder, aItem.copy.fileName);
    } else {
        // The kept version is a document of its register holding only it.
        auto dir = std::make_unique<QTemporaryDir>();
        // The temporary file carries the register's own file name, so FileRecordSet reads it as
        // that register.
        QFile file(dir->filePath(aItem.conflict.registro));
        if (dir->isValid() && file.open(QIODevice::WriteOnly)) {
            // The stored lines are joined with CRLF and end with one.
            file.write(aItem.conflict.documento.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
            file.close();
            set = quillo::FileRecordSet(dir->path(), aItem.conflict.registro);
            // The folder must outlive the set that reads from it. On failure the entry stays
            // empty, so null is returned and the next call tries again.
            FTempDirs.push_back(std::move(dir));
        }
    }
    return set.get();
}

void TfrmConflitos::showCurrent() {
    const Item* item = current();
    const bool any = item != nullptr;
    const bool copy = any && item->kind == Item::Copy;
    // A copy's summary row has no difference key: it is not a record, and only removal applies to
    // it.
    const bool record = any && (!copy || !item->difference.key.isEmpty());
    QStringList ours, theirs;
    if (item && item->kind == Item::Kept) {
        const auto kind = quillo::RegisterKindOfFile(item->conflict.registro);
        // Our side is read from the live register by the conflict's key; an unknown register file
        // leaves it empty.
        if (kind) ours = quillo::LiveRecordSet(FRegisters, *kind)->fields(item->conflict.chave);
        theirs = item->conflict.deles;
        lblDeles->setText(QStringLiteral("Outra versão (%1, %2)")
                              .arg(item->conflict.programa, item->conflict.quando));
    } else if (copy) {
        ours = item->difference.ours;
        theirs = item->difference.theirs;
        lblDeles->setText(QStringLiteral("Outra versão (cópia %1)").arg(item->copy.fileName));
    } else {
        lblDeles->setText(QStringLiteral("Outra versão"));
    }
    // The placeholder appears only for record rows, so a summary row shows both panes empty.
    mmoNosso->setPlainText(ours.isEmpty() && record ? QStringLiteral("(não está no registro)")
                                                    : ours.join(u'\n'));
    mmoDeles->setPlainText(theirs.isEmpty() && record ? QStringLiteral("(não está na outra versão)")
                                                      : theirs.join(u'\n'));
    const auto kind = !any   ? std::nullopt
                      : copy ? std::optional(item->copy.kind)
                             : quillo::RegisterKindOfFile(item->conflict.registro);
    btnManterEsta->setEnabled(record);
    // Keeping the other version needs it to have fields.
    btnManterOutra->setEnabled(record && !theirs.isEmpty());
    // Keeping both needs both sides present and applies to the loans register only.
    btnManterAmbas->setEnabled(record && !theirs.isEmpty() && !ours.isEmpty() &&
                               kind == quillo::TRegisterKind::Loans);
    btnRemoverCopia->setEnabled(copy);
}

void TfrmConflitos::done(const QString& aText) {
    lblStatus->setText(aText);
    // Every choice is logged with the "Conflitos: " prefix before the list is rebuilt.
    quillo::ExceptionHandler().set_iLogString(QStringLiteral("Conflitos: ") + aText);
    fill();
}

void TfrmConflitos::keepThis() {
    const Item* item = current();
    if (!item) return;
    if (item->kind == Item::Kept) {
        // The register already holds our version, so only the conflict entry is dropped; if that
        // fails, the list is not rebuilt.
        if (!quillo::TConflictRegister(FFolder).remove(item->conflict.id)) {
            lblStatus->setText(QStringLiteral("Não foi possível gravar o registro de conflitos."));
            return;
        }
        done(QStringLiteral("Fica a versão do registro: %1").arg(keptTitle(item->conflict)));
        return;
    }
    // A copy's record: nothing changes in the register; the copy stays until removed.
    FSettled.insert(item->copy.fileName + u'\n' + item->difference.key);
    done(QStringLiteral("Fica a versão do registro: %1").arg(item->difference.title));
}

void TfrmConflitos::keepOther(bool aBoth) {
    const Item* item = current();
    if (!item) return;
    const auto kind = item->kind == Item::Copy
                          ? std::optional(item->copy.kind)
                          : quillo::RegisterKindOfFile(item->conflict.registro);
    quillo::TRecordSet* other = otherSet(*item);
    if (!kind || !other) {
        lblStatus->setText(QStringLiteral("A outra versão não pôde ser lida."));
        return;
    }
    // A copy row is identified by its difference's key, and a kept conflict by its chave.
    const QString key = item->kind == Item::Copy ? item->difference.key : item->conflict.chave;
    const QString title = item->kind == Item::Copy ? item->difference.title : other->title(key);
    auto live = quillo::LiveRecordSet(FRegisters, *kind);
    if (aBoth)
        live->addBoth(*other, key);
    else
        live->take(*other, key);
    // On a failed save, the conflict entry and the row stay, so the choice can be made again.
    if (!live->save()) {
        lblStatus->setText(QStringLiteral(
            "Não foi possível gravar o registro; a escolha fica para depois (veja o log)."));
        return;
    }
    // The kept conflict is removed only after the live register was saved.
    if (item->kind == Item::Kept) quillo::TConflictRegister(FFolder).remove(item->conflict.id);
    done(aBoth ? QStringLiteral("Ficam as duas versões: %1").arg(title)
               : QStringLiteral("Fica a outra versão: %1").arg(title));
}

void TfrmConflitos::removeCopy() {
    const Item* item = current();
    if (!item || item->kind != Item::Copy) return;
    const QString file = item->copy.fileName;
    if (!Questions::AskYesNo(this, kTitle,
                             QStringLiteral("Remover a cópia em conflito \"%1\"? O que ela tem de "
                                            "diferente e não foi escolhido se perde.")
                                 .arg(file)))
        return;
    // The cached set of the copy is dropped before its file is deleted.
    FOthers.erase(file);
    if (!QFile::remove(QDir(FFolder).filePath(file))) {
        lblStatus->setText(QStringLiteral("Não foi possível remover %1").arg(file));
        return;
    }
    done(QStringLiteral("Cópia removida: %1").arg(file));
}
