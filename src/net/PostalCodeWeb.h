// The online postal-code lookup: asks a JSON web service for the address of one code.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// One address as the service gives it, mapped to the fields of a person's address.
struct TCepWebAddress {
    QString cep;     // eight digits
    QString tipo;    // street type ("Rua", "Avenida"...)
    QString rua;     // street without its type
    QString bairro;  // district
    QString cidade;  // city
    QString uf;      // state code
    QString ufExt;   // state name in full, from the states table
};

struct TCepWebResult {
    enum Outcome { Found, NotFound, Failed };
    Outcome outcome = Failed;
    QList<TCepWebAddress> addresses;
    // One line for the user when nothing was found or the lookup failed.
    QString message;
};

// Where the service lives and how long to wait for it. Stored in "CepWeb.ini" of the
// settings folder, section [CepWeb]: "Endereco" (the URL, "{cep}" standing for the eight
// digits) and "TempoLimiteSeg" (seconds).
struct TCepWebSettings {
    QString urlTemplate = QStringLiteral("https://viacep.com.br/ws/{cep}/json/");
    int timeoutMs = 10000;
    QString extraCaFile;  // a service with its own certificate; verification stays on

    // The settings of the file, defaults where it has none; a template without "{cep}" or a
    // scheme other than http and https is refused with a log line and the default is kept.
    static TCepWebSettings load(const QString& aIniPath);
};

namespace quillo {

// The eight digits of a code typed with or without the hyphen after the fifth digit;
// empty for anything else.
QString CepDigits(const QString& aCEP);

// Splits a leading street type ("Avenida Paulista" → "Avenida", "Paulista"); a street
// that does not start with a known type keeps its whole name and gets an empty type.
void SplitStreetType(const QString& aStreet, QString& aTipo, QString& aRua);

// Reads the service's reply: one address object or an array of them. Field names of the
// common Brazilian services are understood (ViaCEP, BrasilAPI, and similar ones).
TCepWebResult ParseCepWebReply(const QByteArray& aJson, const QString& aCEP);

// Asks the service and waits for the answer (blocking: run it off the window thread).
// Certificates of https services are verified. Setting *aCancel from another thread ends
// the request within about a second.
TCepWebResult LookupCepWeb(const TCepWebSettings& aSettings, const QString& aCEP,
                           const std::atomic<bool>* aCancel = nullptr);

}  // namespace quillo

// Runs one lookup at a time on a worker thread and reports on the thread that owns it.
class TCepWebLookup : public QObject {
    Q_OBJECT
  public:
    explicit TCepWebLookup(QObject* aParent = nullptr);
    ~TCepWebLookup() override;

    TCepWebSettings& settings() { return FSettings; }
    bool busy() const { return FBusy; }
    // False when a lookup is still running; the answer comes through finished().
    bool start(const QString& aCEP);

  Q_SIGNALS:
    void finished(const TCepWebResult& aResult);

  private:
    void join();

    TCepWebSettings FSettings;
    std::thread FWorker;
    std::shared_ptr<std::atomic<bool>> FCancel;
    bool FBusy = false;
};

Q_DECLARE_METATYPE(TCepWebResult)
