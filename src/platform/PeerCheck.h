#pragma once

class QLocalSocket;

// True when the program at the other end of aSocket runs as this user.
bool SameUser(QLocalSocket* aSocket);
