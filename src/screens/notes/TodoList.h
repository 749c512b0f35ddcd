// The to-do list of a project: its items and their file, a tagged document of the store with one
// header per item, so that it is saved atomically and quillo-doc reads it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Priority from highest to lowest, in the order of the priority lists of the screen.
enum TTodoPriority { tpHighest, tpHigh, tpNormal, tpLow, tpLowest };
enum TTodoStatus { tsNotStarted, tsInProgress, tsDeferred, tsCompleted };

// One item of the list. An invalid date is no date ("None" in the file and on screen).
struct TTodoItem {
    QString Subject;
    QStringList Notes;
    int Completion = 0;  // percent
    QDateTime DueDate;
    QDateTime CreationDate;
    QDateTime CompletionDate;
    TTodoPriority Priority = tpNormal;
    QString Resource;
    QString Project;
    TTodoStatus Status = tsNotStarted;
    int ImageIndex = 2;

    bool operator==(const TTodoItem&) const = default;
};

namespace quillo {

// The file of a project's list in aFolder: its name made safe, extension ".TodoList".
QString TodoFileName(const QString& aFolder, const QString& aProject);
// Reads the items of a file; an absent file is an empty list. False (logged) when the file is
// there but cannot be read.
bool LoadTodoFile(const QString& aFileName, std::vector<TTodoItem>& aItems);
// Writes every item, replacing the file atomically. False (logged) when it cannot be written.
bool SaveTodoFile(const QString& aFileName, const std::vector<TTodoItem>& aItems);

// The screen's texts: "d/MM/yyyy" or "None"; priorities and states as the list shows them.
QString TodoDateText(const QDateTime& aDate);
QString TodoPriorityText(TTodoPriority aPriority);
QString TodoStatusText(TTodoStatus aStatus);

}  // namespace quillo
