// One connections model per screen, shared by the list, the sheet and an integration's page beside it.
import { createContext, useContext, type ReactNode } from "react";
import { useConnectionsModel, useIntegrationActions, type ConnectionsModel, type IntegrationActions } from "../../services/connections/use-connections.ts";

const ScreenContext = createContext<{ model: ConnectionsModel; integrations: IntegrationActions } | null>(null);

export function ConnectionsProvider({ children }: { children?: ReactNode }) {
  const model = useConnectionsModel();
  const integrations = useIntegrationActions();
  return <ScreenContext.Provider value={{ model, integrations }}>{children}</ScreenContext.Provider>;
}

export function useConnectionsScreen() {
  const screen = useContext(ScreenContext);
  if (!screen) throw new Error("the connections screen's parts need its provider");
  return screen;
}
