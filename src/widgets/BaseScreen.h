// TformBasic, the base of every screen docked into the work area: a title strip with its close box
// above a body for the screen's own controls.
#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

enum TBasicFrmStatus { aModified, aOK };

// The title strip of a docked screen: a picture, the title in white on a gradient and the
// close box "X" (found by name when the screen is docked into a session).
class TFrameTop : public QFrame {
    Q_OBJECT
  public:
    explicit TFrameTop(QWidget* aParent = nullptr);
    QLabel* imgIcon;
    QLabel* FrameTopTitle;
    QToolButton* btnCloseForm;
};

class TformBasic : public QWidget {
    Q_OBJECT
  public:
    explicit TformBasic(QWidget* aParent = nullptr);

    TBasicFrmStatus p_BasicFrmStatus() const { return FBasicFrmSatus; }
    void set_p_BasicFrmStatus(TBasicFrmStatus a) { FBasicFrmSatus = a; }
    // Docks the screen into aControl, filling it, and shows it.
    void MostraDocked(QWidget* aControl);
    // Where descendants put their controls, below the title strip.
    QWidget* body() const { return FBody; }
    QVBoxLayout* bodyLayout() const { return FBodyLayout; }
    // The title strip's text (the caption stays the session button's name).
    void setTitleText(const QString& aText);
    // The status line at the foot of the screen: what the last action did ("Empréstimo
    // salvo: ..."). Made on first use, below everything the screen put in its body.
    void showStatus(const QString& aText);
    QString statusText() const;
    QLabel* statusLine();

    TFrameTop* frameTopBasic;

  protected:
    void changeEvent(QEvent* aEvent) override;

  private:
    QWidget* FBody;
    QVBoxLayout* FBodyLayout;
    TBasicFrmStatus FBasicFrmSatus = aModified;
    bool FCustomTitle = false;
    QLabel* FStatus = nullptr;
};

namespace quillo {
// A save's progress bar shows only while it moves: a register's save reports each record
// through StepProgress, and EndProgress puts the bar away when the save is over.
void StepProgress(QProgressBar* aBar, int aIndex, int aMax);
void EndProgress(QProgressBar* aBar);
// A bar that comes and goes keeps its place, so the buttons beside it stay put.
void KeepPlaceWhenHidden(QWidget* aWidget);
}  // namespace quillo

// A screen that stands in for one another part of the program brings later. It says what
// it is and that it is not there yet.
class TformStandIn : public TformBasic {
    Q_OBJECT
  public:
    TformStandIn(const QString& aCaption, const QString& aWhat, QWidget* aParent = nullptr);
};
