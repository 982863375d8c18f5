#pragma once
// Makes the broker's busy hook show the hourglass as an application override cursor.
void InstallBusyCursor();
