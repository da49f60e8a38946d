// The names screen: every log type and tag, as a page.
import { Page } from "../../kit/page.tsx";
import { namesTexts, TypesAndTags } from "../../kit/types-and-tags.tsx";

export function NamesScreen() {
  return (
    <Page title={namesTexts.title} sub={namesTexts.line}>
      <TypesAndTags heading={false} />
    </Page>
  );
}
