// The connections screens' module, loaded on first use: the list at "/connections", and the list beside one
// connection's page at "/connections/$id" (meeting capture's page has a route of its own).
import { useParams } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Page, SplitView } from "../../kit/page.tsx";
import { isIntegration } from "../../services/connections/model.ts";
import { ConnectionsProvider } from "./context.tsx";
import { IntegrationPage } from "./integration-page.tsx";
import { ConnectionsList } from "./list.tsx";
import { LIST_COPY } from "./texts.ts";
import "./connections.css";

export { ConnectionFailed } from "./parts.tsx";
export { ConnectionsList } from "./list.tsx";

/** The connections page: the list alone, or the list with one connection's pane beside it. */
function ListPage({ openId, children }: { openId: string | null; children?: ReactNode }) {
  return (
    <Page
      id="connections"
      title={LIST_COPY.title}
      sub={openId ? undefined : LIST_COPY.lead}
      back={{ to: "/you", label: LIST_COPY.you, crumb: LIST_COPY.you }}
      measure={openId ? "full" : "reading"}
    >
      {children ?? <ConnectionsList openId={openId} />}
    </Page>
  );
}

export function ConnectionsRoute() {
  return (
    <ConnectionsProvider>
      <ListPage openId={null} />
    </ConnectionsProvider>
  );
}

/** One connection's pane beside the list, in the connections page; meeting capture's pane comes from its own module. */
export function ConnectionsFrame({ openId, children }: { openId: string; children?: ReactNode }) {
  return (
    <ConnectionsProvider>
      <ListPage openId={openId}>
        <SplitView open listLabel={LIST_COPY.title} list={<ConnectionsList openId={openId} />}>
          {children}
        </SplitView>
      </ListPage>
    </ConnectionsProvider>
  );
}

function Detail({ id }: { id: string }) {
  if (isIntegration(id)) return <IntegrationPage id={id} />;
  return (
    <Page title={LIST_COPY.title} back={{ to: "/connections", label: LIST_COPY.title, crumb: LIST_COPY.title }}>
      <EmptyState title={LIST_COPY.noSuch} body={LIST_COPY.noSuchBody} />
    </Page>
  );
}

export function ConnectionRoute() {
  const { id } = useParams({ strict: false }) as { id?: string };
  const openId = (id ?? "").toLowerCase();
  return (
    <ConnectionsFrame openId={openId}>
      <Detail id={openId} />
    </ConnectionsFrame>
  );
}
