// A network written out by a test: what each container lists, by its remote name ("" for the
// top of the network), for the faults no real server gives on demand.
#pragma once

#include "NetResources.h"

#include <QHash>

#include <atomic>
#include <memory>

namespace net_test {

using quillo::TNetDisplay;
using quillo::TNetListing;
using quillo::TNetResource;

inline TNetResource Res(const QString& aName, TNetDisplay aDisplay, bool aContainer = false,
                        const QString& aComment = {}) {
    TNetResource r;
    r.remoteName = aName;
    r.display = aDisplay;
    r.container = aContainer;
    r.comment = aComment;
    return r;
}

class FakeNetwork : public quillo::TNetEnumerator {
  public:
    QHash<QString, TNetListing> listings;
    std::shared_ptr<std::atomic<int>> walks = std::make_shared<std::atomic<int>>(0);

    TNetListing Enumerate(const TNetResource* aContainer) override {
        const QString key = aContainer ? aContainer->remoteName : QString();
        if (!aContainer) ++*walks;
        const auto it = listings.constFind(key);
        if (it != listings.constEnd()) return *it;
        TNetListing none;
        none.error = 2;  // not found
        return none;
    }
};

// A workgroup "GRUPO" of the provider "Rede de teste" with two computers: "localhost", which
// resolves, and one that does not; localhost shares "Dados".
inline FakeNetwork TwoComputers() {
    FakeNetwork net;
    net.listings[QString()].items << Res("Rede de teste", TNetDisplay::Network, true);
    net.listings["Rede de teste"].items << Res("GRUPO", TNetDisplay::Domain, true);
    net.listings["GRUPO"].items << Res("\\\\localhost", TNetDisplay::Server, true)
                                << Res("\\\\pc2.invalid", TNetDisplay::Server, false);
    net.listings["\\\\localhost"].items
        << Res("\\\\localhost\\Dados", TNetDisplay::Share, false, "Pasta de dados");
    return net;
}

// A source that hands out copies of aNetwork, counting the walks in aNetwork.walks.
inline quillo::TNetSource SourceOf(const FakeNetwork& aNetwork) {
    return [aNetwork] { return std::make_unique<FakeNetwork>(aNetwork); };
}

}  // namespace net_test
