// TMissingKeys, which turns the keys that records lack while a register loads into one log entry
// per missing key instead of one per record.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Each entry gives the count and the first few record names ("42 empréstimos sem a chave
// Fones: ..."): an older file can lack a key in every record.
//
// A gatherer made while another one of the same kind of record is alive on this thread
// hands its records to that one: the collection logs read while the loans load give one
// entry for all of them.
class TMissingKeys {
  public:
    // aWhere opens each entry (the register and its file); aOne and aMany name the records
    // ("empréstimo", "empréstimos"); aOutcome, when given, says what loading did instead.
    TMissingKeys(QString aWhere, QString aOne, QString aMany, QString aOutcome = {});
    ~TMissingKeys();  // logs what was gathered
    TMissingKeys(const TMissingKeys&) = delete;
    TMissingKeys& operator=(const TMissingKeys&) = delete;

    void add(const QString& aRecord, const QString& aKey);
    void add(const QString& aRecord, const QStringList& aKeys);

    // Logs one entry per key, in the order the keys were first found missing, and starts
    // over.
    void log();

    // How many record names an entry shows.
    static constexpr int kNamesShown = 5;

  private:
    struct Key {
        QString name;
        int count = 0;
        QStringList records;  // the first kNamesShown
    };
    QString FWhere, FOne, FMany, FOutcome;
    std::vector<Key> FKeys;
    TMissingKeys* FOuter = nullptr;
    TMissingKeys* FPrevious = nullptr;
};
