// The network neighbourhood as the server chooser reads it: resources (providers, workgroups or
// domains, servers, shares) behind one small interface, the walk that turns them into the
// chooser's tree nodes, and the list of the computers of one workgroup.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace quillo {

enum class TNetDisplay { Generic, Network, Domain, Server, Share, Other };

struct TNetResource {
    QString remoteName;  // "\\NAME" for a server, "\\SERVER\share" for a share
    QString comment;
    TNetDisplay display = TNetDisplay::Generic;
    bool container = false;  // its contents can be listed
    // Where the provider reaches it (an smb:// address, the provider's own key); an address it
    // already resolved, for names the system's resolver does not know (mDNS hosts).
    QString location;
    QString knownAddress;
    int provider = -1;  // which provider of a group answers for it
};

// One listing of a container's contents.
struct TNetListing {
    int error = 0;          // the listing could not be opened: the system's error number
    bool extended = false;  // ... and the provider has an error of its own
    int readError = 0;      // the listing broke off after the items read so far
    QList<TNetResource> items;
};

// Anything that lists the network: the real providers, or a test's.
class TNetEnumerator {
  public:
    virtual ~TNetEnumerator() = default;
    // The contents of aContainer; with none, the top of the whole network (the providers).
    virtual TNetListing Enumerate(const TNetResource* aContainer) = 0;
};
using TNetSource = std::function<std::unique_ptr<TNetEnumerator>()>;

// Several providers as one network: the top lists each provider's own node, and every
// resource is listed by the provider it came from. None at all: the network cannot be opened.
class TNetProviders : public TNetEnumerator {
  public:
    void add(std::unique_ptr<TNetEnumerator> aProvider);
    bool isEmpty() const { return FProviders.empty(); }
    TNetListing Enumerate(const TNetResource* aContainer) override;

  private:
    std::vector<std::unique_ptr<TNetEnumerator>> FProviders;
};

// What a provider lists at the top of the network: its own node, a container named aName and
// reached at aLocation.
TNetListing ProviderTop(const QString& aName, const QString& aLocation = QString());

// The providers of this machine: Samba's client library, and mDNS where the Avahi daemon runs.
std::unique_ptr<TNetEnumerator> LocalNetwork();
// The local workgroup as Samba's configuration names it ("WORKGROUP" when none does).
QString LocalWorkgroup();

// A node's text: the name trimmed (a server's without its leading backslashes and with its
// IPv4 address in parentheses when it resolves), then two blanks and the comment in
// parentheses when there is one. Empty for a resource without a name.
QString NetNodeText(const TNetResource& aResource);
// The same with the server's address already known (NetAddress), so that a name is resolved
// once.
QString NetNodeText(const TNetResource& aResource, const QString& aAddress);
// The IPv4 address of a server resource (the resolver's, else the provider's); empty for any
// other resource and for a name that does not resolve.
QString NetAddress(const TNetResource& aResource);
// The failure node under a container that could not be listed.
QString NetFailureText(int aError);

// One node of the tree as the walk finds it, parent before child.
struct TNetNode {
    int id = 0;
    int parent = -1;  // -1: top level
    QString text;
    QString address;  // a server's IPv4 address when it resolved; empty for the rest
};

// The walk of the whole network, as the chooser's tree shows it: each node is handed over as
// it is found, messages for the user as they arise. Domains and servers that are containers
// are walked in turn; the walk stops early when aCancel is set.
struct TNetWalkSink {
    std::function<void(const TNetNode&)> node;
    std::function<void(const QString&)> message;
};
void WalkNetwork(TNetEnumerator& aNetwork, const TNetWalkSink& aSink,
                 const std::atomic<bool>* aCancel = nullptr);

// The servers of workgroup or domain aName, in the order found; empty when no provider knows
// it.
QList<TNetResource> ListNetServers(TNetEnumerator& aNetwork, const QString& aName);
// Their remote names ("\\NAME").
QStringList ListNetResources(TNetEnumerator& aNetwork, const QString& aName);

}  // namespace quillo
