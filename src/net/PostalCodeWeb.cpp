/*
 * Looks up a Brazilian postal code (CEP) on a configurable web service and reads its JSON reply
 * into addresses. LookupCepWeb puts the code's eight digits into the URL template and fetches it
 * with libcurl under size, time and cancel limits. It maps the transfer and HTTP outcome, and
 * hands any body with a status below 300 to ParseCepWebReply, which takes one object or an array
 * and several spellings of each field. TCepWebSettings::load reads the template and time-out from
 * an INI file. TCepWebLookup runs one lookup at a time on a worker thread and delivers the result
 * on its own thread by a queued call.
 */
#include "PostalCodeWeb.h"

#include "Exceptions.h"
#include "Routines.h"
#include "SmtpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <curl/curl.h>

using quillo::CepDigits;
using quillo::ExceptionHandler;
using quillo::LookupCepWeb;
using quillo::StateCodes;
using quillo::StateName;

namespace {

// Replies larger than this are no single address: the transfer stops.
constexpr qsizetype kMaxReply = 1024 * 1024;

// Deleters so the easy handle and the header list are freed on every return path.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl's write callback: returning fewer bytes than given aborts the transfer. A reply that
// would pass 1 MiB ends in a curl error and so in a failure message.
size_t collect(char* aData, size_t aSize, size_t aCount, void* aReply) {
    auto* reply = static_cast<QByteArray*>(aReply);
    const size_t n = aSize * aCount;
    if (reply->size() + qsizetype(n) > kMaxReply) return 0;  // curl ends with a write error
    reply->append(aData, qsizetype(n));
    return n;
}

// Progress callback; a non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which the
// lookup reports as cancelled.
int cancelCheck(void* aCancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(aCancel);
    return cancel && cancel->load() ? 1 : 0;
}

// Decomposes to NFD and drops the non-spacing marks: "Praça" becomes "Praca" and "Área" becomes
// "Area".
QString withoutAccents(const QString& aText) {
    QString out;
    for (const QChar c : aText.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out;
}

// The street types of the Brazilian postal directory, as they begin a street's name.
const QStringList& streetTypes() {
    // Built once, on first use; the C++ standard makes that initialization safe to reach from
    // several threads. The literals are UTF-8, hence fromUtf8.
    static const QStringList types = [] {
        QStringList t;
        for (const char* name :
             {"Acesso",    "Aeroporto", "Alameda",  "Área",       "Avenida",  "Beco",
              "Boulevard", "Caminho",   "Campo",    "Chácara",    "Colônia",  "Condomínio",
              "Conjunto",  "Contorno",  "Distrito", "Escadaria",  "Estação",  "Estrada",
              "Favela",    "Fazenda",   "Feira",    "Galeria",    "Jardim",   "Ladeira",
              "Lago",      "Lagoa",     "Largo",    "Loteamento", "Marginal", "Morro",
              "Núcleo",    "Parque",    "Passagem", "Passarela",  "Pátio",    "Ponte",
              "Praça",     "Praia",     "Quadra",   "Ramal",      "Recanto",  "Residencial",
              "Rodovia",   "Rua",       "Servidão", "Setor",      "Sítio",    "Travessa",
              "Trecho",    "Trevo",     "Vale",     "Vereda",     "Via",      "Viaduto",
              "Viela",     "Vila"})
            t << QString::fromUtf8(name);
        return t;
    }();
    return types;
}

// The first named field that holds a non-empty string or a number, as trimmed text; a number is
// converted to its text. Other types and empty strings fall through to the next name, and with
// none left the result is empty.
QString text(const QJsonObject& aObject, std::initializer_list<const char*> aNames) {
    for (const char* name : aNames) {
        const QJsonValue v = aObject.value(QLatin1StringView(name));
        if (v.isString() || v.isDouble()) {
            const QString s = v.toVariant().toString().trimmed();
            if (!s.isEmpty()) return s;
        }
    }
    return {};
}

// A state code among the values of these fields (some services put the state's full
// name under "estado" or "state").
QString stateCode(const QJsonObject& aObject) {
    // A value counts only if, upper-cased, it is one of StateCodes: "sp" reads as "SP", and a full
    // name is passed over for the next field.
    for (const char* name : {"uf", "state", "estado", "state_code"}) {
        const QString v = text(aObject, {name}).toUpper();
        if (StateCodes().contains(v)) return v;
    }
    return {};
}

bool notFoundMark(const QJsonObject& aObject) {
    // The not-found mark: "erro" as boolean true or as the string "true" in any case; false or any
    // other value is no mark.
    const QJsonValue e = aObject.value(QLatin1StringView("erro"));
    return (e.isBool() && e.toBool()) ||
           (e.isString() &&
            e.toString().compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0);
}

QString shownCep(const QString& aDigits) {
    // The digits as shown to the user: 01310100 becomes 01310-100. Anything not eight long, such
    // as the empty result for an invalid code, is shown unchanged.
    return aDigits.size() == 8 ? aDigits.left(5) + u'-' + aDigits.mid(5) : aDigits;
}

TCepWebResult failed(const QString& aMessage) {
    TCepWebResult r;
    r.outcome = TCepWebResult::Failed;
    r.message = aMessage;
    return r;
}

TCepWebResult notFound(const QString& aCEP) {
    TCepWebResult r;
    r.outcome = TCepWebResult::NotFound;
    r.message = QStringLiteral("CEP %1 não encontrado na WEB.").arg(shownCep(CepDigits(aCEP)));
    return r;
}

}  // namespace

namespace quillo {

QString CepDigits(const QString& aCEP) {
    // Takes eight digits after trimming, with or without a hyphen after the fifth: "01310-100" and
    // "01310100" both give 01310100. Anything else gives an empty string, which callers treat as
    // invalid.
    static const QRegularExpression code(QStringLiteral("^(\\d{5})-?(\\d{3})$"));
    const auto m = code.match(aCEP.trimmed());
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

void SplitStreetType(const QString& aStreet, QString& aTipo, QString& aRua) {
    const QString street = aStreet.simplified();
    // Splits only at the first blank; simplified() has already collapsed runs of whitespace.
    const qsizetype blank = street.indexOf(u' ');
    aTipo.clear();
    aRua = street;
    // No blank, or nothing before it: the whole text is the street and the type stays empty.
    if (blank <= 0) return;
    const QString first = withoutAccents(street.left(blank));
    for (const QString& type : streetTypes()) {
        // Compared without accents or case, so "AVENIDA" and "Praca" match. The type returned is
        // the list's own spelling: "Praca Se" gives "Praça" and "Se".
        if (withoutAccents(type).compare(first, Qt::CaseInsensitive) == 0) {
            aTipo = type;
            aRua = street.mid(blank + 1);
            return;
        }
    }
}

TCepWebResult ParseCepWebReply(const QByteArray& aJson, const QString& aCEP) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(aJson, &error);
    // A parse error or a null document is a failure, not a not-found.
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return failed(QStringLiteral("O serviço de CEP respondeu algo que não é JSON (%1).")
                          .arg(error.errorString()));
    QList<QJsonObject> objects;
    if (doc.isObject()) {
        objects << doc.object();
    } else {
        // Array entries that are not objects are ignored; an array without objects means not
        // found.
        for (const QJsonValue& v : doc.array())
            if (v.isObject()) objects << v.toObject();
        if (objects.isEmpty()) return notFound(aCEP);
    }
    TCepWebResult r;
    for (const QJsonObject& o : objects) {
        // Marked entries are skipped here; they decide the outcome below only when no address was
        // found.
        if (notFoundMark(o)) continue;
        TCepWebAddress a;
        a.cep = CepDigits(text(o, {"cep", "postal_code", "zipcode"}));
        // Without a readable code in the entry, the digits asked for are used.
        if (a.cep.isEmpty()) a.cep = CepDigits(aCEP);
        const QString street = text(o, {"logradouro", "street", "address", "rua"});
        const QString type =
            text(o, {"tipo_logradouro", "tipoLogradouro", "logradouro_tipo", "street_type"});
        if (!type.isEmpty()) {
            a.tipo = type;
            a.rua = street;
            // A service that gives the type apart may still repeat it in the street.
            if (a.rua.startsWith(type + u' ', Qt::CaseInsensitive))
                a.rua = a.rua.mid(type.size() + 1);
        } else {
            // Without a separate type field, the type is split off the street's first word.
            SplitStreetType(street, a.tipo, a.rua);
        }
        a.bairro = text(o, {"bairro", "neighborhood", "district"});
        a.cidade = text(o, {"localidade", "cidade", "city"});
        a.uf = stateCode(o);
        // ufExt is filled only when a state code was found.
        if (!a.uf.isEmpty()) StateName(a.uf, a.ufExt);
        // An entry with no street, city or state is not an address and is dropped.
        if (a.rua.isEmpty() && a.cidade.isEmpty() && a.uf.isEmpty()) continue;
        r.addresses << a;
    }
    if (!r.addresses.isEmpty()) {
        r.outcome = TCepWebResult::Found;
        return r;
    }
    // An answer marked "not found" is one; an object without any address field is not an
    // answer this program can read.
    for (const QJsonObject& o : objects)
        if (notFoundMark(o)) return notFound(aCEP);
    return failed(QStringLiteral("O serviço de CEP respondeu sem endereço."));
}

TCepWebResult LookupCepWeb(const TCepWebSettings& aSettings, const QString& aCEP,
                           const std::atomic<bool>* aCancel) {
    const QString digits = CepDigits(aCEP);
    // An invalid code fails before any network access.
    if (digits.isEmpty()) return failed(QStringLiteral("CEP inválido"));
    InitCurl();
    const QByteArray url =
        QString(aSettings.urlTemplate).replace(QStringLiteral("{cep}"), digits).toUtf8();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return failed(QStringLiteral("Não foi possível consultar o serviço de CEP."));
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray reply;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // NOSIGNAL keeps curl's time-outs from relying on signals, which a worker thread needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Only http and https are allowed, for the first request and for redirects, with at most three
    // redirects.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    // Peer and host name are verified; an extra CA file, when set, is given to curl as its CA
    // bundle.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = aSettings.extraCaFile.toLocal8Bit();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // The same value bounds the connection phase and the whole transfer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(aSettings.timeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(aSettings.timeoutMs));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillo");
    // The header list must live until perform returns; the unique_ptr holds it to the end of the
    // function.
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, "Accept: application/json"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    // Progress callbacks run only when there is a flag to read; NOPROGRESS 0 turns them on.
    if (aCancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, cancelCheck);
        // The const_cast only fills curl's void* slot; cancelCheck only loads from the flag.
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aCancel));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(c);
    TCepWebResult r;
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        // The time-out is shown in seconds in the user's locale: 5000 ms as "5", 2500 ms as "2,5"
        // where the decimal sign is a comma.
        r = failed(QStringLiteral("O serviço de CEP não respondeu em %1 s.")
                       .arg(QLocale().toString(aSettings.timeoutMs / 1000.0)));
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        r = failed(QStringLiteral("Consulta de CEP cancelada."));
    } else if (rc != CURLE_OK) {
        // curl's own error buffer is preferred; the generic text for the code is used when the
        // buffer is empty.
        const QString detail = QString::fromUtf8(errbuf).trimmed();
        r = failed(QStringLiteral("Não foi possível consultar o serviço de CEP: %1")
                       .arg(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail));
    } else {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // 404 is read as not found, any other status of 300 and up as a failure, and below 300 the
        // body is parsed.
        if (status == 404)
            r = notFound(aCEP);
        else if (status >= 300)
            r = failed(
                QStringLiteral("O serviço de CEP respondeu com erro (HTTP %1).").arg(status));
        else
            r = ParseCepWebReply(reply, aCEP);
    }
    // Failures are logged with the URL, except a cancellation.
    if (r.outcome == TCepWebResult::Failed && rc != CURLE_ABORTED_BY_CALLBACK)
        ExceptionHandler().set_iLogString(
            QStringLiteral("CEP na WEB (%1): %2").arg(QString::fromUtf8(url), r.message));
    return r;
}

}  // namespace quillo

TCepWebSettings TCepWebSettings::load(const QString& aIniPath) {
    TCepWebSettings s;
    // A missing file or key leaves the defaults of TCepWebSettings.
    QSettings ini(aIniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("CepWeb"));
    const QString url = ini.value(QStringLiteral("Endereco")).toString().trimmed();
    if (!url.isEmpty()) {
        const QString scheme = QUrl(url).scheme().toLower();
        // A template is taken only with an http or https scheme and a {cep} placeholder; otherwise
        // the default stays, and the refusal is logged along with that default.
        if (url.contains(QStringLiteral("{cep}")) &&
            (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http")))
            s.urlTemplate = url;
        else
            ExceptionHandler().set_iLogString(
                QStringLiteral("CepWeb.ini: endereço \"%1\" recusado (precisa de http ou https e "
                               "de {cep}); usando %2")
                    .arg(url, s.urlTemplate));
    }
    bool ok = false;
    const double seconds = ini.value(QStringLiteral("TempoLimiteSeg")).toDouble(&ok);
    // Only a positive number is used, clamped to 0.1 to 120 s: 0.05 gives 100 ms and 300 gives
    // 120000 ms.
    if (ok && seconds > 0) s.timeoutMs = int(qBound(0.1, seconds, 120.0) * 1000);
    return s;
}

TCepWebLookup::TCepWebLookup(QObject* aParent) : QObject(aParent) {
    // Registers TCepWebResult so that queued connections can carry it.
    qRegisterMetaType<TCepWebResult>();
}

TCepWebLookup::~TCepWebLookup() {
    // Sets the running lookup's flag so curl aborts at its next progress check, then waits for the
    // thread.
    if (FCancel) FCancel->store(true);
    join();
}

void TCepWebLookup::join() {
    if (FWorker.joinable()) FWorker.join();
}

bool TCepWebLookup::start(const QString& aCEP) {
    // One lookup at a time: refused while the previous result has not been delivered.
    if (FBusy) return false;
    // The previous thread must be joined before FWorker is reassigned; assigning over a joinable
    // std::thread terminates the program.
    join();
    FBusy = true;
    // A fresh flag per lookup, shared with its worker, so each thread keeps its own flag whatever
    // later starts do.
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // The settings and the code are copied into the thread, so later changes to FSettings do not
    // affect this lookup.
    FWorker = std::thread([this, settings = FSettings, cep = aCEP, cancel = FCancel] {
        const TCepWebResult result = LookupCepWeb(settings, cep, cancel.get());
        // The destructor waits for this thread, so the object is alive here; the queued
        // call is dropped if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // FBusy is cleared on the object's own thread, just before the result is emitted,
                // so a slot that receives it may start the next lookup.
                FBusy = false;
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
