// The simulator's icon: the windows' icon and the one the About dialog shows.
#pragma once

#include <QIcon>

QIcon simulatorIcon();
