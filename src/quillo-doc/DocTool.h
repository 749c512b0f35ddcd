// quillo-doc: inspect, repair and convert the program's documents from the command line.
#pragma once

#include <QByteArray>
#include <QStringList>

// Exit codes: 0 done, 1 not found, 2 usage or file error.
struct DocToolResult {
    int exitCode = 0;
    QByteArray out;  // bytes for standard output
    QString err;     // one line for standard error, when something went wrong
};

DocToolResult RunDocTool(const QStringList& args);
// The text of quillo-doc --help.
QString DocUsageText();
