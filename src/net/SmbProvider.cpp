#include "SmbProvider.h"

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>

namespace quillo {

namespace {
// Browsing asks for no account: the guest's view of the network.
void Anonymous(SMBCCTX*, const char*, const char*, char*, int, char* aUser, int aUserLen,
               char* aPassword, int aPasswordLen) {
    // Buffers of zero length are left alone; otherwise an empty user and password are handed back,
    // so the session has no account.
    if (aUserLen > 0) aUser[0] = '\0';
    if (aPasswordLen > 0) aPassword[0] = '\0';
}

SMBCCTX* Ctx(void* a) {
    return static_cast<SMBCCTX*>(a);
}

QString Text(const char* a) {
    return a ? QString::fromUtf8(a).trimmed() : QString();
}
}  // namespace

TSmbProvider::TSmbProvider(TSmbOptions aOptions) : FOptions(std::move(aOptions)) {
    // Any failure to create or initialise the context leaves FContext null, which ok() reports as
    // false.
    SMBCCTX* ctx = smbc_new_context();
    if (!ctx) return;
    smbc_setDebug(ctx, 0);
    smbc_setTimeout(ctx, FOptions.timeoutMs);
    if (FOptions.port > 0) smbc_setPort(ctx, uint16_t(FOptions.port));
    smbc_setFunctionAuthDataWithContext(ctx, Anonymous);
    smbc_setOptionUseKerberos(ctx, false);
    smbc_setOptionFallbackAfterKerberos(ctx, true);
    smbc_setOptionNoAutoAnonymousLogin(ctx, false);
    // A context that fails to initialise is freed here, because FContext never takes it.
    if (!smbc_init_context(ctx)) {
        smbc_free_context(ctx, 1);
        return;
    }
    FContext = ctx;
    // The workgroup of Samba's configuration, read by the library as it started.
    FWorkgroup = Text(smbc_getWorkgroup(ctx));
    // The library may report no workgroup; "WORKGROUP" is then used, so Enumerate always has a
    // local workgroup to compare and add.
    if (FWorkgroup.isEmpty()) FWorkgroup = QStringLiteral("WORKGROUP");
}

TSmbProvider::~TSmbProvider() {
    if (FContext) smbc_free_context(Ctx(FContext), 1);
}

TNetListing TSmbProvider::List(const QString& aUrl, const QString& aServerName) {
    TNetListing listing;
    if (!FContext) {
        listing.error = ENOSYS;
        listing.extended = true;
        return listing;
    }
    SMBCCTX* ctx = Ctx(FContext);
    // errno is cleared first so that a failing opendir that sets no errno is still told apart, and
    // reported as EIO.
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, aUrl.toUtf8().constData());
    if (!dir) {
        listing.error = errno ? errno : EIO;
        return listing;
    }
    const auto readdir = smbc_getFunctionReaddir(ctx);
    for (;;) {
        errno = 0;
        const smbc_dirent* e = readdir(ctx, dir);
        if (!e) {
            // A null entry ends the loop; an errno other than 0 or ENOENT is kept in readError,
            // and the items already read stay in the listing.
            if (errno != 0 && errno != ENOENT) listing.readError = errno;
            break;
        }
        const QString name = Text(e->name);
        TNetResource r;
        r.comment = Text(e->comment);
        switch (e->smbc_type) {
            case SMBC_WORKGROUP:
                r.display = TNetDisplay::Domain;
                r.remoteName = name;
                r.container = true;
                r.location = QStringLiteral("smb://") + name;
                break;
            case SMBC_SERVER:
                r.display = TNetDisplay::Server;
                r.remoteName = QStringLiteral("\\\\") + name;
                r.container = true;
                r.location = QStringLiteral("smb://") + name;
                break;
            case SMBC_FILE_SHARE:
            case SMBC_PRINTER_SHARE:
                // Administrative shares ("C$", "print$") are hidden, as Windows hides them.
                if (name.endsWith(u'$')) continue;
                r.display = TNetDisplay::Share;
                r.remoteName = QStringLiteral("\\\\") + aServerName + u'\\' + name;
                break;
            // Entries of any other type are skipped.
            default:
                continue;
        }
        listing.items << r;
    }
    // Reached after every break, so the directory is closed even when reading stopped on an error.
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return listing;
}

TNetListing TSmbProvider::Shares(const QString& aServerName, const QString& aUrl) {
    return List(aUrl, aServerName);
}

TNetListing TSmbProvider::Enumerate(const TNetResource* aContainer) {
    if (!aContainer) return ProviderTop(ProviderName(), QStringLiteral("smb://"));
    TNetListing listing;
    // The error is cleared after the local workgroup is added, so even a failed browse shows at
    // least that workgroup.
    if (aContainer->display == TNetDisplay::Network) {
        // The workgroups the browse lists know, and always this computer's own.
        listing = List(aContainer->location, {});
        bool own = false;
        for (const TNetResource& r : std::as_const(listing.items))
            own = own || r.remoteName.compare(FWorkgroup, Qt::CaseInsensitive) == 0;
        if (!own) {
            TNetResource wg;
            wg.display = TNetDisplay::Domain;
            wg.remoteName = FWorkgroup;
            wg.container = true;
            wg.location = QStringLiteral("smb://") + FWorkgroup;
            listing.items.prepend(wg);
        }
        listing.error = 0;
        return listing;
    }
    if (aContainer->display == TNetDisplay::Domain) {
        listing = List(aContainer->location, {});
        // Only the local workgroup, and only with servers configured, gets extra entries; a failed
        // browse there becomes an empty listing, so the configured servers appear without an
        // error.
        if (aContainer->remoteName.compare(FWorkgroup, Qt::CaseInsensitive) != 0 ||
            FOptions.servers.isEmpty())
            return listing;
        if (listing.error != 0) listing = {};
        for (const QString& name : std::as_const(FOptions.servers)) {
            TNetResource s;
            s.display = TNetDisplay::Server;
            s.remoteName = QStringLiteral("\\\\") + name;
            s.container = true;
            s.location = QStringLiteral("smb://") + name;
            listing.items << s;
        }
        return listing;
    }
    if (aContainer->display == TNetDisplay::Server)
        return List(aContainer->location, aContainer->remoteName.trimmed().mid(2));
    // Shares and any other kind hold nothing to list.
    listing.error = ENOTDIR;
    return listing;
}

}  // namespace quillo
