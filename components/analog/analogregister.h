#pragma once
// Enters every analog component class into the component registry by its class name.
void RegisterAnalogBauteile();
