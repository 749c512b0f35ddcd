// What the sign-in screens share: the store, the current and the selected user, this program's
// profile, and what they ask of the main window.
#pragma once

#include "ProfileStore.h"

#include <functional>

struct TUserContext {
    TUserInfo* store = nullptr;
    qint32 currentUserID = 0;   // the user who signed in last; 0 before
    qint32 selectedUserID = 0;  // the user picked last in the sign-in list
    TRegUserapp currentApp;     // this program's profile (title AppTitle)

    // True while "Sistema de Senha" is "Básico"; the screens act only then.
    std::function<bool()> basicPasswords = [] { return true; };
    // Docks a left-bar screen by name with its parameter and shows its tab.
    std::function<void(const QString& aName, const QString& aParam)> dock;
    std::function<void(bool aLogado)> setLogado;
    std::function<void()> onLogon, onLogout;

    TRegUser* user(qint32 aID) const {
        if (!store || aID == 0) return nullptr;
        for (const auto& u : store->users().items())
            if (u->FID == aID && !u->FDeleted) return u.get();
        return nullptr;
    }
    TRegUser* userByLogin(const QString& aLogin) const {
        if (!store) return nullptr;
        for (const auto& u : store->users().items())
            if (u->FUserLogin == aLogin && !u->FDeleted) return u.get();
        return nullptr;
    }
    TRegUser* current() const { return user(currentUserID); }
    TRegUser* selected() const { return user(selectedUserID); }
};
