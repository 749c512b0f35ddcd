// "Conflitos": each record another writer changed differently from this program (kept aside by a
// save), and each record that differs in a sync tool's conflict copy, shown side by side with
// the register's version; the user keeps one, the other or, for loans, both.
#pragma once

#include "Conflicts.h"
#include "RegisterRecords.h"

#include <QDialog>
#include <QSet>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class Registers;

class TfrmConflitos : public QDialog {
  public:
    TfrmConflitos(Registers& aRegisters, QWidget* aParent = nullptr);
    ~TfrmConflitos() override;

    // What the window lists (for the dashboard's line): conflicts kept and copies found.
    static int CountIn(const QString& aFolder);

  private:
    struct Item {
        enum Kind { Kept, Copy } kind;
        quillo::TConflict conflict;  // Kept
        quillo::TConflictCopy copy;  // Copy
        quillo::TRecordDifference difference;
    };
    void build();
    void fill();
    void showCurrent();
    const Item* current() const;
    // The other version as a register of its own: the copy, or the kept version in a
    // temporary folder.
    quillo::TRecordSet* otherSet(const Item& aItem);
    void keepThis();
    void keepOther(bool aBoth);
    void removeCopy();
    void done(const QString& aText);

    Registers& FRegisters;
    QString FFolder;
    std::vector<Item> FItems;
    std::map<QString, std::unique_ptr<quillo::TRecordSet>> FOthers;  // by file or conflict
    std::vector<std::unique_ptr<class QTemporaryDir>> FTempDirs;
    // A copy's records the user kept as the register has them: the copy still holds them,
    // but they are not asked about again while the window is open.
    QSet<QString> FSettled;
    QPushButton* btnFechar = nullptr;
    QListWidget* lstConflitos = nullptr;
    QLabel* lblDeles = nullptr;
    QPlainTextEdit* mmoNosso = nullptr;
    QPlainTextEdit* mmoDeles = nullptr;
    QPushButton* btnManterEsta = nullptr;
    QPushButton* btnManterOutra = nullptr;
    QPushButton* btnManterAmbas = nullptr;
    QPushButton* btnRemoverCopia = nullptr;
    QLabel* lblStatus = nullptr;
};
