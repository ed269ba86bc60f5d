import { Settings } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { OPEN_SETTINGS_EVENT, hasHost } from "../../host-commands";
import { Button } from "../../widgets/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogSection,
  DialogTitle,
} from "../../widgets/dialog";
import { ArchiveSetting } from "./archive-setting";
import { SyncSection } from "../sync/sync-section";
import { AwaySetting } from "./away-setting";
import { DataSection } from "./data-section";
import { StartAtLoginSetting } from "./start-at-login-setting";
import { GlobalKeysSetting } from "./global-keys-setting";

/** The header's settings button and its dialog; the tray menu opens it at its data section. */
export function SettingsButton() {
  const [open, setOpen] = useState(false);
  const dataSection = useRef<HTMLElement>(null);

  useEffect(() => {
    const onOpen = () => {
      setOpen(true);
      // The section exists once the dialog has drawn.
      requestAnimationFrame(() =>
        requestAnimationFrame(() => dataSection.current?.scrollIntoView({ block: "start" })),
      );
    };
    window.addEventListener(OPEN_SETTINGS_EVENT, onOpen);
    return () => window.removeEventListener(OPEN_SETTINGS_EVENT, onOpen);
  }, []);

  return (
    <>
      <Button
        type="button"
        variant="ghost"
        size="icon-sm"
        aria-label="Settings"
        title="Settings"
        onClick={() => setOpen(true)}
        className="text-muted-foreground"
      >
        <Settings className="size-4" />
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent data-slot="settings-dialog">
          <DialogHeader>
            <DialogTitle>Settings</DialogTitle>
            <DialogDescription>Kept on this computer.</DialogDescription>
          </DialogHeader>
          <DialogSection title="Time away">
            <AwaySetting />
          </DialogSection>
          <DialogSection title="Your data" ref={dataSection}>
            <DataSection />
            {hasHost() && <ArchiveSetting />}
          </DialogSection>
          {hasHost() && (
            <DialogSection title="Sync">
              <SyncSection />
            </DialogSection>
          )}
          {hasHost() && (
            <DialogSection title="Keys">
              <GlobalKeysSetting />
            </DialogSection>
          )}
          {hasHost() && (
            <DialogSection title="Start-up">
              <StartAtLoginSetting />
            </DialogSection>
          )}
        </DialogContent>
      </Dialog>
    </>
  );
}
