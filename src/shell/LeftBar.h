// TfrmLeftBar, the left bar of the main window: a tab for each of the sign-in, registration,
// password recovery and basic-settings screens.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTabWidget;

// One tab of the left bar and the screen docked in it.
class TcxTab {
  public:
    TcxTab(const QString& aName, QTabWidget* aPGC, QWidget* aForm);
    // Closes the screen and frees its sheet.
    ~TcxTab();
    TcxTab(const TcxTab&) = delete;
    TcxTab& operator=(const TcxTab&) = delete;
    void Show(bool aShow);
    const QString& iName() const { return FName; }
    QWidget* form() const { return FForm; }
    QWidget* sheet() const { return FTab; }

  private:
    QTabWidget* FPgc;
    QPointer<QWidget> FTab;
    QPointer<QWidget> FForm;
    QString FName;
};

class TcxTabManager {
  public:
    explicit TcxTabManager(QTabWidget* aPgc) : FPgc(aPgc) {}
    // Appends a tab holding aForm, unless a tab of that caption exists.
    void Docar(const QString& aName, QWidget* aForm);
    void Show(const QString& aName, bool aShow);
    bool IsDocked(const QString& aName) const;
    QWidget* form(const QString& aName) const;
    int count() const { return int(FTabs.size()); }

  private:
    QTabWidget* FPgc;
    std::vector<std::unique_ptr<TcxTab>> FTabs;
};

class TfrmLeftBar : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmLeftBar(QWidget* aParent = nullptr);
    ~TfrmLeftBar() override;

    // Docks the left bar into aDockPanel, filling it, and shows it.
    void MostraForm(QWidget* aDockPanel);
    virtual void Docar(const QString& aForm, const QString& aParam);
    void ShowTab(const QString& aTab, bool aShow);
    bool IsDocked(const QString& aTab) const;
    QWidget* DockedForm(const QString& aTab) const;

    QTabWidget* pgcUtilities;

  protected:
    TcxTabManager& tabs() { return *FTabs; }

  private:
    QPointer<QWidget> FPanel;
    std::unique_ptr<TcxTabManager> FTabs;
};

// The program's left bar: knows which screen each name stands for.
class TfrmLeftBarA : public TfrmLeftBar {
    Q_OBJECT
  public:
    // Creates the screen for a name (owner: the left bar).
    using Factory = std::function<QWidget*(QWidget* aOwner)>;
    // Hands the docking parameter to the screen, after creating or showing it.
    using ParamSetter = std::function<void(QWidget* aForm, const QString& aParam)>;

    explicit TfrmLeftBarA(QWidget* aParent = nullptr);
    void Docar(const QString& aForm, const QString& aParam) override;
    // Replaces what a name docks (the screens of other parts plug in here).
    void setScreen(const QString& aName, Factory aFactory, ParamSetter aSetParam = {});
    static const QStringList& ScreenNames();

  private:
    struct Entry {
        Factory create;
        ParamSetter setParam;
    };
    std::map<QString, Entry> FScreens;
};
