// The three lending screens (things, people, loans): each made and docked on its first opening,
// shown in the session "Principal", and only for a signed-in user.
#pragma once

#include <QPointer>
#include <QString>

class QWidget;
class TfrmBonus;
class TfrmCoisas;
class TfrmEmprestimos;
class TfrmPessoas;
class TfrmPrincipalA;

class LendingScreens {
  public:
    explicit LendingScreens(TfrmPrincipalA& aWindow) : FWindow(aWindow) {}

    // The dashboard's "Coisas" button: the things screen. Nobody signed in: a word on signing
    // in.
    void OpenCoisas();
    // The dashboard's "Pessoas" button: the people screen. Nobody signed in: a word on signing
    // in.
    void OpenPessoas();
    // The dashboard's "Emprestimos" button: the loans screen. Nobody signed in: a word on
    // signing in.
    void OpenEmprestimos();
    // The dashboard's "Bonus" button: the messages screen.
    void OpenBonus();
    // The screen a dashboard button names; "Cobranças" is the loans screen's collections page.
    void Open(const QString& aName);

    // The shutdown releases each in its own order.
    QPointer<TfrmCoisas> FCoisasScreen;
    QPointer<TfrmPessoas> FPessoasScreen;
    QPointer<TfrmEmprestimos> FEmprestimosScreen;
    QPointer<TfrmBonus> FBonusScreen;

  private:
    bool RequireSignIn(const QString& aPurpose);
    void ShowInPrincipal(QWidget* aScreen, const QString& aCaption, const QString& aHint);

    TfrmPrincipalA& FWindow;
};
