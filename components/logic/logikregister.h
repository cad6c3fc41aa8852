#pragma once
// Enters every logic component class into the component registry by its class name.
void RegisterLogikBauteile();
