// TformCrash, the crash report shown at the start after an abnormal end: the log, with the offer to
// mail it to the configured account.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSMTPConfig;

class TformCrash : public QDialog {
    Q_OBJECT
  public:
    // aLogFile is read into the information memo; aSmtp sends the report.
    TformCrash(const QString& aLogFile, TSMTPConfig& aSmtp, QWidget* aParent = nullptr);

    const QString& p_Path() const { return FPath; }
    void set_p_Path(const QString& a) { FPath = a; }
    void ShowButtons(bool aShow);
    void ShowInfo(bool aShow);
    void AddInfo(const QString& aInfo);

    QLabel* lblProject;
    QLabel* lblVersion;
    QPlainTextEdit* mmoInfo;
    QPlainTextEdit* mmoComment;
    QCheckBox* chkFeedback;
    QPushButton* btnOK;
    QLabel* lblStatus;

    // Shows the SMTP settings for the user to fill in (a modal window unless replaced).
    void setShowSmtpWindow(std::function<void()> a) { FShowSmtpWindow = std::move(a); }

  public Q_SLOTS:
    // With "Enviar feedback", starts mailing the report; the window closes when the server
    // has answered (and says so when the report did not go).
    void OK();

  private:
    void reportSent(bool aOk, const QString& aError);

  private:
    TSMTPConfig& FSmtp;
    QString FPath;
    std::function<void()> FShowSmtpWindow;
};
