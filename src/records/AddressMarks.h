// The mail addresses that bounce: "Enderecos.recusa", one section per address, written by the
// inbox reader of any program under the folder's lock. A permanent failure marks the address at
// once; three temporary ones in a row count as one. Automatic reminders leave a marked address
// out, and a corrected address (or the user's "Tentar de novo") clears its mark.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TIniManager;

namespace quillo {

struct TAddressMark {
    QString address;       // lower case
    bool failing = false;  // a permanent failure, or three temporary ones in a row
    int softInARow = 0;
    QDateTime when;       // the last report
    QString status;       // "5.1.1"
    QString reason;       // the server's words
    QString loanID;       // the loan whose reminder bounced last
    QStringList reports;  // Message-IDs of the reports counted, so a report read twice counts once
};

class TAddressMarks {
  public:
    static constexpr int kSoftLimit = 3;

    explicit TAddressMarks(const QString& aFolder);
    static QString FileNameIn(const QString& aFolder);

    std::vector<TAddressMark> list() const;
    std::optional<TAddressMark> find(const QString& aAddress) const;
    // The failing addresses, lower case.
    QStringList failing() const;
    // Records one delivery report for the address; false when it could not be saved. A
    // report already counted (same aReportId) changes nothing.
    bool report(const QString& aAddress, bool aHard, const QString& aReportId,
                const QDateTime& aWhen, const QString& aStatus, const QString& aReason,
                const QString& aLoanID);
    // A reply came from the address: its temporary failures no longer count in a row.
    bool answered(const QString& aAddress);
    // The user corrected or retried the address.
    bool clear(const QString& aAddress);

  private:
    // Under the folder's lock, on the register as it is on disk now: aChange edits it and says
    // whether to save. False when the lock or the save failed.
    bool change(const std::function<bool(TIniManager&)>& aChange) const;

    QString FFolder;
};

}  // namespace quillo
