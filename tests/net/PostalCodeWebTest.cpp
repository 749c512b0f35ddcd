// The online postal-code lookup against a real local web service serving canned answers.
#include "MailServers.h"
#include "PostalCodeWeb.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using quillo::LookupCepWeb;
using quillo::ParseCepWebReply;

namespace {

const QByteArray kPaulista = R"({"cep": "01310-100", "logradouro": "Avenida Paulista",
  "complemento": "de 612 a 1510 - lado par", "bairro": "Bela Vista",
  "localidade": "São Paulo", "uf": "SP", "estado": "São Paulo", "ibge": "3550308"})";

TCepWebSettings settingsFor(const TestCepServer& aServer, int aTimeoutMs = 5000) {
    TCepWebSettings s;
    s.urlTemplate = aServer.urlTemplate();
    s.timeoutMs = aTimeoutMs;
    return s;
}

}  // namespace

TEST(PostalCodeWeb, ACodeTheServiceKnowsComesBackWithItsStreetTypeSplitOff) {
    TestCepServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    server.put("01310100", kPaulista);
    for (const char* typed : {"01310100", "01310-100"}) {
        const TCepWebResult r = LookupCepWeb(settingsFor(server), QString::fromLatin1(typed));
        ASSERT_EQ(r.outcome, TCepWebResult::Found) << r.message.toStdString();
        ASSERT_EQ(r.addresses.size(), 1);
        const TCepWebAddress& a = r.addresses.first();
        EXPECT_EQ(a.cep, "01310100");
        EXPECT_EQ(a.tipo, "Avenida");
        EXPECT_EQ(a.rua, "Paulista");
        EXPECT_EQ(a.bairro, "Bela Vista");
        EXPECT_EQ(a.cidade, QString::fromUtf8("São Paulo"));
        EXPECT_EQ(a.uf, "SP");
        EXPECT_EQ(a.ufExt, QString::fromUtf8("São Paulo"));
        EXPECT_TRUE(r.message.isEmpty());
    }
}

TEST(PostalCodeWeb, NotFoundMalformedRefusedAndFailingAnswersGiveOneLineAndNoAddress) {
    TestCepServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    server.put("11111111", "{ \"cep\": \"11111-111\", \"logradouro\": ");
    server.put("22222222", "[]");
    server.put("33333333", R"({"resultado": 0})");
    server.put("44444444", R"({"erro": "true"})");
    const struct {
        const char* cep;
        QString urlTemplate;  // empty: the service's usual URL
        TCepWebResult::Outcome outcome;
        const char* message;
    } cases[] = {
        {"99999999", {}, TCepWebResult::NotFound, "CEP 99999-999 não encontrado na WEB."},
        {"44444444", {}, TCepWebResult::NotFound, "CEP 44444-444 não encontrado na WEB."},
        {"22222222", {}, TCepWebResult::NotFound, "CEP 22222-222 não encontrado na WEB."},
        {"11111111", {}, TCepWebResult::Failed, "O serviço de CEP respondeu algo que não é JSON"},
        {"33333333", {}, TCepWebResult::Failed, "O serviço de CEP respondeu sem endereço."},
        {"01310100", server.base() + "/falha/{cep}", TCepWebResult::Failed,
         "O serviço de CEP respondeu com erro (HTTP 500)."},
        {"0131010", {}, TCepWebResult::Failed, "CEP inválido"},
        {"01310100", "http://127.0.0.1:1/{cep}", TCepWebResult::Failed,
         "Não foi possível consultar o serviço de CEP: "},
    };
    quillo::test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cep);
        TCepWebSettings s = settingsFor(server);
        if (!c.urlTemplate.isEmpty()) s.urlTemplate = c.urlTemplate;
        const TCepWebResult r = LookupCepWeb(s, QString::fromLatin1(c.cep));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.addresses.isEmpty());
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << r.message.toStdString();
        EXPECT_FALSE(r.message.contains(u'\n'));
    }
    EXPECT_EQ(log.count(QStringLiteral("CEP na WEB")), 4);  // the failures are logged
}

TEST(PostalCodeWeb, AServiceThatNeverAnswersTimesOutWhileTheWindowThreadKeepsRunning) {
    TestCepServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    TCepWebLookup lookup;
    lookup.settings().urlTemplate = server.base() + "/mudo/{cep}";
    lookup.settings().timeoutMs = 700;
    QSignalSpy done(&lookup, &TCepWebLookup::finished);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    ASSERT_TRUE(lookup.start("01310-100"));
    EXPECT_TRUE(lookup.busy());
    EXPECT_FALSE(lookup.start("01310-100"));  // one lookup at a time
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(lookup.busy());
    const auto r = done.first().first().value<TCepWebResult>();
    EXPECT_EQ(r.outcome, TCepWebResult::Failed);
    EXPECT_EQ(r.message, QString::fromUtf8("O serviço de CEP não respondeu em 0,7 s."));
    EXPECT_GE(ticks, 10);  // the event loop ran while the service kept silent
}

TEST(PostalCodeWeb, DestroyingALookupThatWaitsForTheServiceEndsItsThread) {
    TestCepServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QElapsedTimer t;
    {
        TCepWebLookup lookup;
        lookup.settings().urlTemplate = server.base() + "/mudo/{cep}";
        lookup.settings().timeoutMs = 60000;
        ASSERT_TRUE(lookup.start("01310100"));
        QTest::qWait(200);
        t.start();
    }
    EXPECT_LT(t.elapsed(), 5000);  // cancelled, not waited out
}

TEST(PostalCodeWeb, HttpsServicesMustShowACertificateTheMachineTrusts) {
    TestCepServer server(true);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    server.put("01310100", kPaulista);
    TCepWebSettings s = settingsFor(server);
    TCepWebResult r = LookupCepWeb(s, "01310100");
    EXPECT_EQ(r.outcome, TCepWebResult::Failed);
    EXPECT_TRUE(r.message.startsWith("Não foi possível consultar o serviço de CEP"))
        << r.message.toStdString();
    s.extraCaFile = TestSmtpServer::certificate();
    r = LookupCepWeb(s, "01310100");
    EXPECT_EQ(r.outcome, TCepWebResult::Found) << r.message.toStdString();
}

TEST(PostalCodeWeb, RepliesOfOtherServicesAndStreetsWithoutAKnownType) {
    const struct {
        QByteArray json;
        const char *tipo, *rua, *bairro, *cidade, *uf;
    } cases[] = {
        // BrasilAPI: the state code under "state"
        {R"({"cep":"70040010","state":"DF","city":"Brasília","neighborhood":"Asa Norte",
            "street":"Praça dos Três Poderes"})",
         "Praça", "dos Três Poderes", "Asa Norte", "Brasília", "DF"},
        // a service that gives the type apart
        {R"({"cep":"20040020","tipo_logradouro":"Rua","logradouro":"Rua da Assembleia",
            "bairro":"Centro","cidade":"Rio de Janeiro","uf":"rj"})",
         "Rua", "da Assembleia", "Centro", "Rio de Janeiro", "RJ"},
        // a type typed without its accent; a street named by itself
        {R"({"logradouro":"Praca da Se","localidade":"São Paulo","uf":"SP"})", "Praça", "da Se", "",
         "São Paulo", "SP"},
        {R"({"logradouro":"Ruanda","localidade":"Cidade","uf":"GO"})", "", "Ruanda", "", "Cidade",
         "GO"},
        // a city with one code for all of it: no street
        {R"({"logradouro":"","bairro":"","localidade":"Alto Alegre","uf":"RR"})", "", "", "",
         "Alto Alegre", "RR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const TCepWebResult r = ParseCepWebReply(c.json, "01310100");
        ASSERT_EQ(r.outcome, TCepWebResult::Found) << r.message.toStdString();
        const TCepWebAddress& a = r.addresses.first();
        EXPECT_EQ(a.tipo, QString::fromUtf8(c.tipo));
        EXPECT_EQ(a.rua, QString::fromUtf8(c.rua));
        EXPECT_EQ(a.bairro, QString::fromUtf8(c.bairro));
        EXPECT_EQ(a.cidade, QString::fromUtf8(c.cidade));
        EXPECT_EQ(a.uf, QString::fromUtf8(c.uf));
        EXPECT_FALSE(a.ufExt.isEmpty());
    }
}

TEST(PostalCodeWeb, TheServiceAddressAndTimeOutAreSettings) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("CepWeb.ini");
    EXPECT_EQ(TCepWebSettings::load(ini).urlTemplate, "https://viacep.com.br/ws/{cep}/json/");
    EXPECT_EQ(TCepWebSettings::load(ini).timeoutMs, 10000);
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("CepWeb/Endereco", "https://cep.exemplo.com.br/{cep}.json");
        s.setValue("CepWeb/TempoLimiteSeg", 2.5);
    }
    EXPECT_EQ(TCepWebSettings::load(ini).urlTemplate, "https://cep.exemplo.com.br/{cep}.json");
    EXPECT_EQ(TCepWebSettings::load(ini).timeoutMs, 2500);
    quillo::test::LogCapture log;
    for (const char* refused : {"https://cep.exemplo.com.br/sem-codigo", "file:///etc/{cep}"}) {
        QSettings(ini, QSettings::IniFormat).setValue("CepWeb/Endereco", refused);
        EXPECT_EQ(TCepWebSettings::load(ini).urlTemplate, "https://viacep.com.br/ws/{cep}/json/");
    }
    EXPECT_EQ(log.count("CepWeb.ini"), 2);
}
