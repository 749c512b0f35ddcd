#include "TodoList.h"

#include "Document.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "Routines.h"

#include <QFileInfo>

using quillo::ExceptionHandler;

namespace {
const QString kSection = QStringLiteral("ToDo");
const QString kNone = QStringLiteral("None");

// The file's own form of a date: dd/MM/yyyy HH:mm:ss, or "None".
QString storedDate(const QDateTime& aDate) {
    // An invalid date is written as "None" so that readDate returns an invalid date for it.
    if (!aDate.isValid()) return kNone;
    return quillo::ShortDateText(aDate.date()) + u' ' + quillo::LongTimeText(aDate.time());
}

// Parses "<date> <time>" split at the first space. A missing or unparsable time becomes midnight.
// An unparsable date part makes the whole result an invalid QDateTime.
QDateTime readDate(const QString& aText) {
    const QString date = aText.section(u' ', 0, 0);
    const QString time = aText.section(u' ', 1, 1);
    const auto d = quillo::TextToDate(date);
    if (!d) return {};
    const auto t = time.isEmpty() ? std::optional<QTime>(QTime(0, 0)) : quillo::TextToTime(time);
    return QDateTime(*d, t ? *t : QTime(0, 0));
}

std::unique_ptr<TIniManager> open(const QString& aFileName) {
    const QFileInfo info(aFileName);
    const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = ext.isEmpty() ? info.fileName() : info.completeBaseName();
    return std::make_unique<TIniManager>(info.absolutePath(), base, ext);
}

// Items are headers "Item1", "Item2"... in the order of the list.
QString itemHeader(size_t aIndex) {
    return QStringLiteral("Item") + QString::number(aIndex + 1);
}
}  // namespace

namespace quillo {

QString TodoFileName(const QString& aFolder, const QString& aProject) {
    return FixTrailingChar(aFolder, u'/', true) + SafeFileName(aProject.trimmed()) +
           QStringLiteral(".TodoList");
}

bool LoadTodoFile(const QString& aFileName, std::vector<TTodoItem>& aItems) {
    // aItems is emptied first, so it is empty after any failure.
    aItems.clear();
    // The watch exists before open(), so it catches failures raised while the document is being
    // loaded.
    TIniManager::LoadFailureWatch watch;
    auto doc = open(aFileName);
    if (!watch.failures().isEmpty()) {
        ExceptionHandler().set_iLogString(QStringLiteral("Lista de afazeres não lida: ") +
                                          watch.failures().join(QStringLiteral("; ")));
        return false;
    }
    if (!doc->GetSection(kSection)) return true;
    TIniSection* section = doc->p_Section();
    for (const auto& h : section->headers()) {
        if (h->p_deleted()) continue;
        const QString name = h->p_Nome();
        auto text = [&](const char* aKey) {
            return doc->ReadKey(kSection, QLatin1StringView(aKey), name, QString(), ktString)
                ->AsString();
        };
        auto number = [&](const char* aKey, int aDefault, int aMax) {
            const int v = doc->ReadKey(kSection, QLatin1StringView(aKey), name,
                                       QString::number(aDefault), ktInt)
                              ->AsInt();
            // Values outside 0..aMax fall back to the default. For example, Conclusao 150 reads as
            // 0 and Prioridade 7 reads as tpNormal.
            return v < 0 || v > aMax ? aDefault : v;
        };
        TTodoItem item;
        item.Subject = text("Assunto");
        item.Notes = doc->ReadMult(kSection, QStringLiteral("Notas"), name);
        item.Completion = number("Conclusao", 0, 100);
        item.DueDate = readDate(text("Vencimento"));
        item.CreationDate = readDate(text("Criacao"));
        item.CompletionDate = readDate(text("Finalizacao"));
        item.Priority = TTodoPriority(number("Prioridade", tpNormal, tpLowest));
        item.Resource = text("Recurso");
        item.Project = text("Projeto");
        item.Status = TTodoStatus(number("Status", tsNotStarted, tsCompleted));
        // The image index accepts up to 99. The screen draws an icon only for indexes it has.
        item.ImageIndex = number("Icone", 2, 99);
        aItems.push_back(std::move(item));
    }
    return true;
}

bool SaveTodoFile(const QString& aFileName, const std::vector<TTodoItem>& aItems) {
    auto doc = open(aFileName);
    // The document is cleared and rebuilt, so items removed from the vector disappear from the
    // file. Headers are renumbered from Item1 on every save.
    doc->Clear();
    doc->CreateSection(kSection);
    for (size_t i = 0; i < aItems.size(); ++i) {
        const TTodoItem& item = aItems[i];
        const QString h = itemHeader(i);
        auto text = [&](const char* aKey, const QString& aValue) {
            doc->WriteKey(kSection, QLatin1StringView(aKey), aValue, ktString, h);
        };
        auto number = [&](const char* aKey, int aValue) {
            doc->WriteKey(kSection, QLatin1StringView(aKey), aValue, ktInt, h);
        };
        text("Assunto", item.Subject);
        doc->WriteMult(kSection, QStringLiteral("Notas"), item.Notes, h);
        number("Conclusao", item.Completion);
        text("Vencimento", storedDate(item.DueDate));
        text("Criacao", storedDate(item.CreationDate));
        text("Finalizacao", storedDate(item.CompletionDate));
        number("Prioridade", item.Priority);
        text("Recurso", item.Resource);
        text("Projeto", item.Project);
        number("Status", item.Status);
        number("Icone", item.ImageIndex);
    }
    if (doc->Save(QStringLiteral("Lista de afazeres"))) return true;
    ExceptionHandler().set_iLogString(QStringLiteral("Lista de afazeres não gravada: ") +
                                      aFileName);
    return false;
}

// Shows only the date. The day has no leading zero and the month does, so day 5 of month 3 reads
// "5/03/" followed by the year.
QString TodoDateText(const QDateTime& aDate) {
    return aDate.isValid() ? aDate.date().toString(QStringLiteral("d/MM/yyyy")) : kNone;
}

QString TodoPriorityText(TTodoPriority aPriority) {
    static const QStringList texts{QStringLiteral("Muito alta"), QStringLiteral("Alta"),
                                   QStringLiteral("Normal"), QStringLiteral("Baixa"),
                                   QStringLiteral("Muito baixa")};
    // value() returns an empty string for a number outside the list. For example, tpHigh (1) gives
    // "Alta".
    return texts.value(aPriority);
}

QString TodoStatusText(TTodoStatus aStatus) {
    static const QStringList texts{QStringLiteral("Não iniciado"), QStringLiteral("Em progresso"),
                                   QStringLiteral("Postergado"), QStringLiteral("Completado")};
    return texts.value(aStatus);
}

}  // namespace quillo
