/*
 * Walks a network enumerator depth-first and turns its resources into tree nodes; it also groups
 * several providers behind one enumerator. TNetProviders stamps each listed resource with the
 * index of the provider that answered, and routes later listings of that resource back to it by
 * that index. WalkNetwork lists the top, then Walk recurses into containers, numbering nodes in
 * the order found so a parent comes before its children. Failures reach the sink as nodes or
 * messages. ListNetServers reads three levels down to a named domain's servers.
 */
#include "NetResources.h"

#include "Routines.h"

namespace quillo {

namespace {
// Applied per listing, not per walk: at most 250 items of each container are used and the rest are
// dropped.
const int kBatch = 250;  // the resources one listing gives at most

// A null flag means the walk cannot be cancelled.
bool Cancelled(const std::atomic<bool>* aCancel) {
    return aCancel && aCancel->load();
}

// aNextId is shared by reference across the recursion, so ids stay unique and rise in the order
// nodes reach the sink.
void Walk(TNetEnumerator& aNetwork, const TNetResource& aContainer, int aParent, int& aNextId,
          const TNetWalkSink& aSink, const std::atomic<bool>* aCancel) {
    if (Cancelled(aCancel)) return;
    const TNetListing listing = aNetwork.Enumerate(&aContainer);
    if (listing.error != 0) {
        // A container that cannot be listed still gets one child: the failure text, with no
        // address.
        aSink.node({aNextId++, aParent, NetFailureText(listing.error), {}});
        return;
    }
    int taken = 0;
    for (const TNetResource& r : listing.items) {
        // taken++ counts before the comparison, so items 0 to 249 pass and the 251st stops the
        // loop.
        if (Cancelled(aCancel) || taken++ >= kBatch) break;
        switch (r.display) {
            case TNetDisplay::Generic:
            case TNetDisplay::Server:
            case TNetDisplay::Share:
            case TNetDisplay::Domain: {
                const QString address = NetAddress(r);
                const QString text = NetNodeText(r, address);
                // Unnamed resources are skipped and take no id.
                if (text.isEmpty()) break;
                const int id = aNextId++;
                aSink.node({id, aParent, text, address});
                // Servers too, so that their shares show.
                if (r.container &&
                    (r.display == TNetDisplay::Domain || r.display == TNetDisplay::Server))
                    Walk(aNetwork, r, id, aNextId, aSink, aCancel);
                break;
            }
            default:
                break;
        }
    }
    // Items read before the break are kept; the user is told of the broken listing once, after
    // them.
    if (listing.readError != 0)
        aSink.message(QStringLiteral("Error #%1 Walking Resources.").arg(listing.readError));
}
}  // namespace

void TNetProviders::add(std::unique_ptr<TNetEnumerator> aProvider) {
    // A null provider is dropped, so the indexes used as provider tags stay dense.
    if (aProvider) FProviders.push_back(std::move(aProvider));
}

TNetListing TNetProviders::Enumerate(const TNetResource* aContainer) {
    TNetListing listing;
    if (!aContainer) {
        if (FProviders.empty()) {
            listing.error = 1222;  // no network
            return listing;
        }
        // Each provider's top items are tagged with its index i, the key later listings of them
        // are routed by.
        for (size_t i = 0; i < FProviders.size(); ++i) {
            TNetListing top = FProviders[i]->Enumerate(nullptr);
            for (TNetResource& r : top.items) {
                r.provider = int(i);
                listing.items << r;
            }
        }
        return listing;
    }
    const int which = aContainer->provider;
    // A resource never tagged (provider -1), or tagged beyond this group's providers, falls
    // outside the range.
    if (which < 0 || which >= int(FProviders.size())) {
        listing.error = 87;  // not a resource of this network
        return listing;
    }
    listing = FProviders[size_t(which)]->Enumerate(aContainer);
    // Re-tagged so that the children go back to the same provider as their parent.
    for (TNetResource& r : listing.items) r.provider = which;
    return listing;
}

TNetListing ProviderTop(const QString& aName, const QString& aLocation) {
    TNetResource top;
    top.remoteName = aName;
    top.display = TNetDisplay::Network;
    top.container = true;
    top.location = aLocation;
    TNetListing listing;
    listing.items << top;
    return listing;
}

QString NetNodeText(const TNetResource& aResource) {
    return NetNodeText(aResource, NetAddress(aResource));
}

QString NetNodeText(const TNetResource& aResource, const QString& aAddress) {
    QString text = aResource.remoteName.trimmed();
    if (text.isEmpty()) return text;
    if (aResource.display == TNetDisplay::Server) {
        text = text.mid(2);
        if (!aAddress.isEmpty()) text += QStringLiteral(" (") + aAddress + u')';
    }
    if (!aResource.comment.isEmpty()) text += QStringLiteral("  (") + aResource.comment + u')';
    return text;
}

QString NetAddress(const TNetResource& aResource) {
    if (aResource.display != TNetDisplay::Server) return {};
    // The system's resolver is tried first; the provider's known address is used only for names it
    // cannot resolve, such as mDNS hosts.
    const QString ip = HostToIP(aResource.remoteName.trimmed().mid(2));
    return ip.isEmpty() ? aResource.knownAddress : ip;
}

QString NetFailureText(int aError) {
    return QStringLiteral("<Couldn't Enumerate Resources(Error #%1>").arg(aError);
}

void WalkNetwork(TNetEnumerator& aNetwork, const TNetWalkSink& aSink,
                 const std::atomic<bool>* aCancel) {
    const TNetListing top = aNetwork.Enumerate(nullptr);
    if (top.error != 0) {
        aSink.message(top.extended ? QStringLiteral("Unable to Enumerate the Network.\n"
                                                    "A network-specific error occurred.")
                                   : QStringLiteral("Unable to Enumerate the Network."));
        return;
    }
    // Top-level nodes take parent -1; ids start at 0 and keep counting through every nested walk.
    int nextId = 0;
    int taken = 0;
    for (const TNetResource& r : top.items) {
        if (Cancelled(aCancel) || taken++ >= kBatch) break;
        const QString address = NetAddress(r);
        const QString text = NetNodeText(r, address);
        if (text.isEmpty()) continue;
        const int id = nextId++;
        aSink.node({id, -1, text, address});
        // Unlike nested items, every top item is walked, whether or not it is a container.
        Walk(aNetwork, r, id, nextId, aSink, aCancel);
    }
    // A top-level read error gets a message without its number, unlike a nested one.
    if (top.readError != 0) aSink.message(QStringLiteral("Error Walking Resources."));
}

QList<TNetResource> ListNetServers(TNetEnumerator& aNetwork, const QString& aName) {
    QList<TNetResource> servers;
    const TNetListing top = aNetwork.Enumerate(nullptr);
    // A network that cannot be opened gives an empty list rather than an error.
    if (top.error != 0) return servers;
    for (const TNetResource& provider : top.items) {
        if (!provider.container) continue;
        const TNetListing domains = aNetwork.Enumerate(&provider);
        for (const TNetResource& d : domains.items) {
            // The name is compared trimmed and without regard to case, so " workgroup " matches
            // "WORKGROUP".
            if (d.display != TNetDisplay::Domain ||
                d.remoteName.trimmed().compare(aName.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // A listing that failed has no items and so adds nothing.
            for (const TNetResource& s : aNetwork.Enumerate(&d).items)
                if (!s.remoteName.trimmed().isEmpty()) servers << s;
        }
    }
    return servers;
}

QStringList ListNetResources(TNetEnumerator& aNetwork, const QString& aName) {
    QStringList names;
    for (const TNetResource& s : ListNetServers(aNetwork, aName)) names << s.remoteName.trimmed();
    return names;
}

}  // namespace quillo
