// Computers that announce themselves by mDNS/DNS-SD (Windows file sharing and workstations),
// through the Avahi daemon, as one more provider of the network neighbourhood.
#pragma once

#include "NetResources.h"

#include <QMap>

#include <map>
#include <memory>

namespace quillo {

class TSmbProvider;

class TMdnsProvider : public TNetEnumerator {
  public:
    // None when the Avahi daemon does not answer: the provider is left out.
    static std::unique_ptr<TMdnsProvider> Connect(int aBrowseMs = 2500);
    ~TMdnsProvider() override;
    static QString ProviderName() { return QStringLiteral("Rede local (mDNS)"); }

    TNetListing Enumerate(const TNetResource* aContainer) override;

    // The daemon's connection and what its answers found, for its callbacks.
    struct Avahi;

  private:
    struct Host {
        QString address;  // IPv4, as the announcement resolved
        bool smb = false;
        int port = 0;
    };
    TMdnsProvider() = default;
    void browse();

    std::unique_ptr<Avahi> FAvahi;
    int FBrowseMs = 0;
    bool FBrowsed = false;
    QMap<QString, Host> FHosts;                         // by host name ("pc.local")
    std::map<int, std::unique_ptr<TSmbProvider>> FSmb;  // by port
};

}  // namespace quillo
