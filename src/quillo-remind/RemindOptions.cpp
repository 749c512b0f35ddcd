/*
 * Parses quillo-remind's arguments from left to right into TRemindOptions and stops at the first
 * error, leaving one line in aError. --at takes its value either as the next argument or after
 * "="; both forms go through ParseAt, which needs the exact dd/MM/yyyy HH:mm:ss format.
 * RemindHelpText supplies the --help text.
 */
#include "RemindOptions.h"

namespace {
const QString kAtFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

bool ParseAt(const QString& aText, TRemindOptions& aOptions, QString& aError) {
    // Blanks around the value are trimmed first; the fixed format requires every field, so a value
    // without seconds is invalid.
    const QDateTime at = QDateTime::fromString(aText.trimmed(), kAtFormat);
    if (!at.isValid()) {
        // The error quotes the text as given, before trimming.
        aError = QStringLiteral("--at espera data e hora como \"dd/MM/aaaa HH:mm:ss\", não \"%1\"")
                     .arg(aText);
        return false;
    }
    // A later --at replaces an earlier one.
    aOptions.at = at;
    return true;
}
}  // namespace

bool ParseRemindOptions(const QStringList& aArgs, TRemindOptions& aOptions, QString& aError) {
    // Flags may repeat without harm; the first unknown or malformed argument ends the parse.
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& a = aArgs[i];
        if (a == QLatin1String("--dry-run")) {
            aOptions.dryRun = true;
        } else if (a == QLatin1String("--verbose")) {
            aOptions.verbose = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            aOptions.help = true;
        } else if (a == QLatin1String("--at")) {
            // --at as the last argument has no value and is an error.
            if (i + 1 >= aArgs.size()) {
                aError = QStringLiteral("--at precisa de data e hora (\"dd/MM/aaaa HH:mm:ss\")");
                return false;
            }
            // ++i consumes the value, so it is never read again as an option.
            if (!ParseAt(aArgs[++i], aOptions, aError)) return false;
        } else if (a.startsWith(QLatin1String("--at="))) {
            // mid(5) skips "--at=", so "--at=" with nothing after it fails as an invalid date.
            if (!ParseAt(a.mid(5), aOptions, aError)) return false;
        } else {
            // Any positional argument counts as an unknown option.
            aError = QStringLiteral("opção desconhecida \"%1\" (veja quillo-remind --help)").arg(a);
            return false;
        }
    }
    // An empty list succeeds and leaves the options at their defaults.
    return true;
}

QString RemindHelpText() {
    return QStringLiteral(
        "Uso: quillo-remind [--at \"dd/MM/aaaa HH:mm:ss\"] [--dry-run] [--verbose]\n"
        "\n"
        "Faz uma passagem de cobranças, como o Quillo faz enquanto está aberto, e termina:\n"
        "recalcula as datas de cobrança quando o Quillo o faria ao iniciar, envia os\n"
        "lembretes vencidos (também os que venceram com o programa fechado) dentro das\n"
        "cotas por hora e por dia, registra cada envio na cobrança do empréstimo e anota\n"
        "tudo em Log.log.\n"
        "\n"
        "Dados: os do usuário do sistema que roda o programa, nas mesmas pastas em que o\n"
        "Quillo os encontra ao iniciar: configurações e Log.log em\n"
        "{Documentos}/Tervia/Apps/Quillo Algo (SMTPConfig.ini, Mail.ini, Cifras.ini,\n"
        "SessControl.iniEx); empréstimos e cobranças na pasta de dados escolhida em\n"
        "Configuração básica (BasicConfig.ini, DocPath), senão em\n"
        "{Documentos}/Tervia/Quillo Algo; cotas em {Documentos}/Tervia/Quillo Algo/FControle.\n"
        "{Documentos} é a pasta de documentos do usuário (xdg-user-dirs). Todos os\n"
        "empréstimos do registro são vistos, como na passagem do Quillo antes de alguém\n"
        "entrar.\n"
        "\n"
        "Um envio por vez: o Quillo e o quillo-remind tomam Lembretes.lock na pasta de\n"
        "configurações; quem o encontra tomado pula a passagem e anota no log.\n"
        "\n"
        "Opções:\n"
        "  --at \"dd/MM/aaaa HH:mm:ss\"  o relógio começa nesse momento (testes, ensaios)\n"
        "  --dry-run                   mostra o que seria enviado e não altera arquivo algum\n"
        "  --verbose                   conta cada passo na saída padrão\n"
        "  -h, --help                  este texto\n"
        "\n"
        "Saída: 0 a passagem correu (mesmo sem nada a enviar, ou pulada porque outro envio\n"
        "estava em andamento); 1 algum envio falhou; 2 uso ou configuração errados, com uma\n"
        "linha na saída de erro.\n");
}
