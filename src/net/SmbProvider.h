// The Windows network through Samba's client library: workgroups, their servers and the servers'
// shares, with their comments.
#pragma once

#include "NetResources.h"

#include <QStringList>

namespace quillo {

struct TSmbOptions {
    int port = 0;  // 0: the library's own (445, then 139)
    // Servers listed under the local workgroup besides those its browse list names: on
    // networks where no computer keeps a browse list (SMB1 off) they are reached by name.
    QStringList servers;
    int timeoutMs = 4000;
};

class TSmbProvider : public TNetEnumerator {
  public:
    explicit TSmbProvider(TSmbOptions aOptions = {});
    ~TSmbProvider() override;
    TSmbProvider(const TSmbProvider&) = delete;
    TSmbProvider& operator=(const TSmbProvider&) = delete;

    // The library could not start (no context): the provider lists nothing.
    bool ok() const { return FContext != nullptr; }
    QString workgroup() const { return FWorkgroup; }
    static QString ProviderName() { return QStringLiteral("Rede Windows (SMB)"); }

    TNetListing Enumerate(const TNetResource* aContainer) override;
    // The shares of the server at aUrl ("smb://host").
    TNetListing Shares(const QString& aServerName, const QString& aUrl);

  private:
    TNetListing List(const QString& aUrl, const QString& aServerName);

    TSmbOptions FOptions;
    void* FContext = nullptr;
    QString FWorkgroup;
};

}  // namespace quillo
