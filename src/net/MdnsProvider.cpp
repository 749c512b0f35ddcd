/*
 * Lists the hosts that announce themselves by mDNS, through Avahi's simple poll loop. Connect
 * opens the poll and the client. The first Domain listing calls browse, which starts one browser
 * per service type and runs the loop until every browser has given its first answers and every
 * resolver has finished, or the browse time runs out. The callbacks share the Avahi struct:
 * OnBrowse starts resolvers and OnResolved fills the host map by name. A server's shares are
 * listed by a Samba provider kept per port.
 */
#include "MdnsProvider.h"

#include "SmbProvider.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <QElapsedTimer>

#include <cerrno>

namespace quillo {

// Reaches the C callbacks through their user-data pointer; hosts points into the owning provider's
// map.
struct TMdnsProvider::Avahi {
    AvahiSimplePoll* poll = nullptr;
    AvahiClient* client = nullptr;
    QList<AvahiServiceBrowser*> browsers;
    int pending = 0;  // browsers not yet through their first answers, and resolvers
    QMap<QString, Host>* hosts = nullptr;

    // Browsers are freed before the client, and the client before the poll it was created on.
    ~Avahi() {
        for (AvahiServiceBrowser* b : std::as_const(browsers)) avahi_service_browser_free(b);
        if (client) avahi_client_free(client);
        if (poll) avahi_simple_poll_free(poll);
    }
};

namespace {
// Client state changes are not followed; a client that cannot be made shows up as a null from
// avahi_client_new.
void OnClient(AvahiClient*, AvahiClientState, void*) {}

void OnResolved(AvahiServiceResolver* aResolver, AvahiIfIndex, AvahiProtocol,
                AvahiResolverEvent aEvent, const char*, const char* aType, const char*,
                const char* aHost, const AvahiAddress* aAddress, uint16_t aPort, AvahiStringList*,
                AvahiLookupResultFlags, void* aData) {
    auto* avahi = static_cast<TMdnsProvider::Avahi*>(aData);
    // Each resolver counted once in pending when OnBrowse created it, so every answer, found or
    // failed, takes it back off.
    --avahi->pending;
    if (aEvent == AVAHI_RESOLVER_FOUND && aHost) {
        // operator[] creates the entry, so a host that resolves without an IPv4 address still
        // appears with an empty address. Both service types of one host merge into one entry by
        // name.
        auto& host = (*avahi->hosts)[QString::fromUtf8(aHost)];
        if (aAddress && aAddress->proto == AVAHI_PROTO_INET) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, aAddress);
            host.address = QString::fromLatin1(text);
        }
        // Only the SMB service makes the host a container and gives the port its shares are
        // reached on; a workstation record alone leaves smb false and port 0.
        if (QByteArray(aType) == "_smb._tcp") {
            host.smb = true;
            host.port = aPort;
        }
    }
    // The resolver is freed after its single answer; no list keeps it.
    avahi_service_resolver_free(aResolver);
}

void OnBrowse(AvahiServiceBrowser* aBrowser, AvahiIfIndex aIf, AvahiProtocol aProto,
              AvahiBrowserEvent aEvent, const char* aName, const char* aType, const char* aDomain,
              AvahiLookupResultFlags, void* aData) {
    auto* avahi = static_cast<TMdnsProvider::Avahi*>(aData);
    switch (aEvent) {
        case AVAHI_BROWSER_NEW:
            // pending grows only when the resolver was created, so a failed creation leaves no
            // answer to wait for.
            if (avahi_service_resolver_new(avahi_service_browser_get_client(aBrowser), aIf, aProto,
                                           aName, aType, aDomain, AVAHI_PROTO_INET,
                                           AvahiLookupFlags(0), OnResolved, avahi))
                ++avahi->pending;
            break;
        // The browser's first round of answers is over, or it failed: the count it added in browse
        // is taken back.
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_FAILURE:
            --avahi->pending;
            break;
        default:
            break;
    }
}
}  // namespace

// Returns null when the poll or the client cannot be made; the partly built provider is then
// destroyed, and its Avahi destructor frees what was made.
std::unique_ptr<TMdnsProvider> TMdnsProvider::Connect(int aBrowseMs) {
    std::unique_ptr<TMdnsProvider> p(new TMdnsProvider());
    p->FBrowseMs = aBrowseMs;
    p->FAvahi = std::make_unique<Avahi>();
    // The callbacks write into the provider's own map through this pointer.
    p->FAvahi->hosts = &p->FHosts;
    p->FAvahi->poll = avahi_simple_poll_new();
    if (!p->FAvahi->poll) return nullptr;
    int error = 0;
    // Without the daemon this fails at once, and the chooser goes on without mDNS.
    p->FAvahi->client = avahi_client_new(avahi_simple_poll_get(p->FAvahi->poll),
                                         AvahiClientFlags(0), OnClient, nullptr, &error);
    if (!p->FAvahi->client) return nullptr;
    return p;
}

TMdnsProvider::~TMdnsProvider() = default;

void TMdnsProvider::browse() {
    // Browsing happens once per provider; later Domain listings reuse the hosts already found, so
    // hosts announced afterwards do not appear.
    if (FBrowsed) return;
    FBrowsed = true;
    for (const char* type : {"_smb._tcp", "_workstation._tcp"}) {
        AvahiServiceBrowser* b =
            avahi_service_browser_new(FAvahi->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type,
                                      nullptr, AvahiLookupFlags(0), OnBrowse, FAvahi.get());
        if (!b) continue;
        FAvahi->browsers << b;
        // Each browser counts once in pending until its ALL_FOR_NOW or FAILURE event.
        ++FAvahi->pending;
    }
    QElapsedTimer waited;
    waited.start();
    // Waits up to 100 ms at a time for events. Stops when nothing is pending, when the browse time
    // (2500 ms by default) has passed, or when an iteration returns non-zero.
    while (FAvahi->pending > 0 && waited.elapsed() < FBrowseMs)
        if (avahi_simple_poll_iterate(FAvahi->poll, 100) != 0) break;
}

TNetListing TMdnsProvider::Enumerate(const TNetResource* aContainer) {
    // At the top, the provider's own node: a Network container named by ProviderName.
    if (!aContainer) return ProviderTop(ProviderName());
    TNetListing listing;
    switch (aContainer->display) {
        // The one domain under the provider is "local", the mDNS domain.
        case TNetDisplay::Network: {
            TNetResource local;
            local.remoteName = QStringLiteral("local");
            local.display = TNetDisplay::Domain;
            local.container = true;
            listing.items << local;
            return listing;
        }
        case TNetDisplay::Domain:
            browse();
            for (auto it = FHosts.cbegin(); it != FHosts.cend(); ++it) {
                TNetResource host;
                // The name gets the two leading backslashes that servers carry elsewhere, so
                // NetNodeText and NetAddress strip two characters from it.
                host.remoteName = QStringLiteral("\\\\") + it.key();
                host.display = TNetDisplay::Server;
                host.knownAddress = it->address;
                // Only a host with an SMB service is a container whose shares can be listed.
                host.container = it->smb;
                const QString target = it->address.isEmpty() ? it.key() : it->address;
                host.location = QStringLiteral("smb://") + target;
                listing.items << host;
            }
            return listing;
        case TNetDisplay::Server: {
            // mid(2) drops the two backslashes added above, giving back the map key.
            const QString name = aContainer->remoteName.trimmed().mid(2);
            const int port = FHosts.value(name).port;
            // Samba providers are cached by port, so hosts on the same port share one.
            std::unique_ptr<TSmbProvider>& smb = FSmb[port];
            if (!smb) {
                TSmbOptions options;
                // Only a port other than 445 is set; 445 keeps the options' default.
                if (port != 445) options.port = port;
                smb = std::make_unique<TSmbProvider>(options);
            }
            return smb->Shares(name, aContainer->location);
        }
        default:
            // A share or any other resource cannot be opened: ENOTDIR, which the walk shows as a
            // failure node.
            listing.error = ENOTDIR;
            return listing;
    }
}

}  // namespace quillo
