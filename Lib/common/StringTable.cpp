/*
 * Holds the library's user texts in one constant table and answers an id with the text in all the
 * languages its row has. The languages stay joined in the answer, so picking one is a later step
 * for the caller. Response codes take a path on top of the plain lookup: the code is checked
 * against a range, turned into an id by adding an offset, and looked up. A further function falls
 * back to another row when that finds nothing and adds the code's number to each language. An
 * unknown id is no error but an empty text, and this is the signal the functions pass between
 * them.
 */
#include "Lib/common/API32Helpers.h"

#include "Lib/common/StringRows.h"
#include "Lib/common/interfaces/HartEnums.h"

namespace lib {

namespace {

// The library's own user texts: English first, then "|" + language code + "|" + translation.
// Ids are fixed (callers and DDs name them); keep the rows sorted by id.
constexpr StringRow kRows[] = {
    {100, "Process Aborted|de|Vorgang abgebrochen|ru|Процесс прерван"},
    {1000, "Variable \"%{s}\" not defined!|de|Variable \"%{s}\" nicht definiert!|ru|Переменная "
           "\"%{s}\" не определена!"},
    {1001, "Wrong context!|de|Falscher Kontext!|ru|Неверный контекст!"},
    {1002, "Variable \"%{s}\" has the wrong type!|de|Variable \"%{s}\" hat den falschen "
           "Typ!|ru|Переменная \"%{s}\" имеет неверный тип!"},
    {1003, "Variable \"%{s}\" has the wrong type!|de|Variable \"%{s}\" hat den falschen "
           "Typ!|ru|Переменная \"%{s}\" имеет неверный тип!"},
    {1004, "Comm status \"%{s}\" not found!|de|Kommunikationsstatus \"%{s}\" nicht "
           "gefunden!|ru|Статус связи \"%{s}\" не найден!"},
    {1005, "Device status \"%{s}\" not found!|de|Gerätestatus \"%{s}\" nicht gefunden!|ru|Статус "
           "устройства \"%{s}\" не найден!"},
    {1006, "Command \"%{s}\" not found!|de|Kommando \"%{s}\" nicht gefunden!|ru|Команда \"%{s}\" "
           "не найдена!"},
    {1007,
     "Response code \"%{s1}\" for command \"%{s2}\" not found!|de|Antwortcode \"%{s1}\" für "
     "Kommando \"%{s2}\" nicht gefunden!|ru|Код ответа \"%{s1}\" для команды \"%{s2}\" не найден!"},
    {1008, "Status \"%{s2}\" in status variable \"%{s1}\" not found!|de|Status \"%{s2}\" in "
           "Statusvariable \"%{s1}\" nicht gefunden!"},
    {1009, "Status \"%{s2}\" in status variable \"%{s1}\" not found!|de|Status \"%{s2}\" in "
           "Statusvariable \"%{s1}\" nicht gefunden!"},
    {1010, "Mask request for \"%{s}\" not possible!|de|Maskenanforderung für \"%{s}\" nicht "
           "möglich!|ru|Запрос маски для \"%{s}\" невозможен!"},
    {1011, "Type of variable \"%{s}\" is not supported!|de|Typ der Variablen \"%{s}\" wird nicht "
           "unterstützt!|ru|Тип переменной \"%{s}\" не поддерживается!"},
    {1012, "Response data of command \"%{s}\" are invalid!|de|Antwortdaten des Kommandos \"%{s}\" "
           "sind ungültig!|ru|Данные ответа команды \"%{s}\" неверны!"},
    {1013, "Method \"%{s}\" not in list!|de|Methode \"%{s}\" nicht in der Liste!|ru|Метод \"%{s}\" "
           "отсутствует в списке!"},
    {1051, "could not establish a connection|de|Verbindungsaufbau gescheitert|ru|не удалось "
           "установить соединение"},
    {1052, "synchronization failed|de|Synchronisation fehlgeschlagen|ru|синхронизация не удалась"},
    {1100, "Communication error|de|Kommunikationsfehler|ru|Ошибка связи"},
    {1101, "Buffer overflow|de|Pufferüberlauf|ru|Переполнение буфера"},
    {1103,
     "Longitudinal parity error|de|Longitudinaler Paritätsfehler|ru|Ошибка продольной чётности"},
    {1104, "Framing error|de|Rahmenfehler|ru|Ошибка кадра"},
    {1105, "Overrun error|de|Überlauffehler|ru|Ошибка переполнения"},
    {1106, "Vertical parity error|de|Vertikaler Paritätsfehler|ru|Ошибка поперечной чётности"},
    {1107, "Message Time-out|de|Zeitüberschreitung der Nachricht|ru|Тайм-аут сообщения"},
    {1154, "Hardware Device Status|de|Hardware-Gerätestatus|ru|Аппаратный статус устройства"},
    {1155, "Process applied to the primary variable is outside the operating limits of the field "
           "device|de|Der an der Primärvariablen anliegende Prozesswert liegt außerhalb der "
           "Betriebsgrenzen des Feldgeräts"},
    {1156, "Process applied to the non-primary variable is outside the operating limits of the "
           "field device|de|Der an einer Nicht-Primärvariablen anliegende Prozesswert liegt "
           "außerhalb der Betriebsgrenzen des Feldgeräts"},
    {1157, "Analog output 1 and its digital representation are outside the operating range "
           "limits, and not responding to input|de|Analogausgang 1 und sein digitaler Wert liegen "
           "außerhalb der Betriebsgrenzen und folgen dem Eingang nicht"},
    {1158, "Analog output 1 and its digital representation are in fixed mode, and not responsive "
           "to input changes|de|Analogausgang 1 und sein digitaler Wert sind fest eingestellt "
           "und folgen Eingangsänderungen nicht"},
    {1159, "Field device has more status available|de|Das Feldgerät hat weitere "
           "Statusinformationen"},
    {1160, "A reset or self test of the field device has occurred, or power has been removed and "
           "reapplied|de|Das Feldgerät wurde zurückgesetzt, hat einen Selbsttest ausgeführt oder "
           "war ohne Versorgung"},
    {1161, "A modification has been made to the configuration of the field device|de|Die "
           "Konfiguration des Feldgeräts wurde geändert"},
    {1162, "Field device has malfunctioned due to a hardware error or failure|de|Das Feldgerät "
           "hat wegen eines Hardwarefehlers eine Fehlfunktion"},
    {1198, "cyclic evaluation of command|de|zyklische Auswertung eines Kommandos|ru|циклическое "
           "вычисление команды"},
    {1199, "cyclic evaluation of variable|de|zyklische Auswertung einer Variablen|ru|циклическое "
           "вычисление переменной"},
    {1200, "Object Error|de|Objektfehler|ru|Ошибка объекта"},
    {1201, "impossible to read variable from device|de|Variable kann nicht vom Gerät gelesen "
           "werden|ru|невозможно прочитать переменную из устройства"},
    {1202, "impossible to communicate with device|de|Kommunikation mit dem Gerät nicht "
           "möglich|ru|невозможно связаться с устройством"},
    {1203, "variable is not valid|de|Variable ist ungültig|ru|переменная недействительна"},
    {1204, "impossible to write variable to device|de|Variable kann nicht zum Gerät geschrieben "
           "werden|ru|невозможно записать переменную в устройство"},
    {1205, "variable cannot be written|de|Variable kann nicht geschrieben werden|ru|переменная не "
           "может быть записана"},
    {1206, "variable is not valid|de|Variable ist ungültig|ru|переменная недействительна"},
    {1207, "unknown menu item|de|unbekannter Menüeintrag|ru|неизвестный пункт меню"},
    {1208, "display item must be variable|de|Anzeigeelement muss eine Variable sein|ru|элемент "
           "отображения должен быть переменной"},
    {1209, "edit item must be variable or write-as-one relation|de|Eingabeelement muss eine "
           "Variable oder eine Write-as-one-Relation sein|ru|элемент редактирования должен быть "
           "переменной или отношением write-as-one"},
    {1210, "only edit items can be edited in Edit Displays|de|Nur Eingabeelemente können in Edit "
           "Displays bearbeitet werden|ru|в Edit Displays можно редактировать только элементы "
           "редактирования"},
    {1211, "highlighted variables must be all checked|de|hervorgehobene Variablen müssen alle "
           "geprüft sein|ru|все выделенные переменные должны быть проверены"},
    {1212, "method is not valid|de|Methode ist ungültig|ru|метод недействителен"},
    {1213, "variable cannot be currently edited|de|Variable kann zurzeit nicht bearbeitet "
           "werden|ru|переменную сейчас нельзя редактировать"},
    {1300,
     "value changed by user|de|Wert vom Benutzer geändert|ru|значение изменено пользователем"},
    {1301, "has to be edited|de|muss bearbeitet werden|ru|значение необходимо ввести"},
    {1302, "dynamic value|de|dynamischer Wert|ru|динамическое значение"},
    {1303, "value is read only|de|Wert ist schreibgeschützt|ru|значение только для чтения"},
    {1304, "click the icon or press <F1>|de|Symbol anklicken oder <F1> drücken|ru|щёлкните значок "
           "или нажмите <F1>"},
    {1305, "initial value|de|Anfangswert|ru|начальное значение"},
    {1350, "specific error|de|spezifischer Fehler|ru|специфическая ошибка"},
    {1351, "data type error|de|Datentypfehler|ru|ошибка типа данных"},
    {1352, "syntax error|de|Syntaxfehler|ru|синтаксическая ошибка"},
    {1353,
     "range check failed|de|Bereichsprüfung fehlgeschlagen|ru|проверка диапазона не пройдена"},
    {1354, "to many chanracters|de|zu viele Zeichen|ru|слишком много символов"},
    {1355, "string contains a non legal character|de|Text enthält ein unzulässiges "
           "Zeichen|ru|строка содержит недопустимый символ"},
    {1356, "Action|de|Aktion|ru|Действие"},
    {1357, "Parameter|de|Parameter|ru|Параметр"},
    {1358, "Value|de|Wert|ru|Значение"},
    {1359, "Status|de|Status|ru|Статус"},
    {1360, "normal|de|normal|ru|нормально"},
    {1361, "Description|de|Beschreibung|ru|Описание"},
    {1362, "OK|de|OK|ru|OK"},
    {1363, "Cancel Method|de|Methode abbrechen|ru|Прервать метод"},
    {1364, "Error|de|Fehler|ru|Ошибка"},
    {1365, "Help|de|Hilfe|ru|Справка"},
    {1400, "Command Error|de|Kommando-Fehler|ru|Ошибка команды"},
    {1401, "Response Code|de|Antwortcode|ru|Код ответа"},
    {1402, "unknown error!|de|unbekannter Fehler!|ru|неизвестная ошибка!"},
    {1500, "Communication|de|Kommunikation|ru|Связь"},
    {1501, "Offline Parameters|de|Offline Parameter|ru|Параметры офлайн"},
    {1502, "Online Parameterize|de|Online Parametrierung|ru|Параметрирование онлайн"},
    {1503, "Observe|de|Beobachten|ru|Наблюдение"},
    {1504, "Simulation|de|Simulation|ru|Моделирование"},
    {1505, "Simulation|de|Simulation|ru|Моделирование"},
    {1506, "Compare|de|Vergleichen|ru|Сравнение"},
    {1507, "Hot key|de|Blitztaste|ru|Быстрый доступ"},
    {1508, "Device Setup|de|Geräteeinstellung|ru|Настройка устройства"},
    {1509, "Diag/Service|de|Diagnose/Service|ru|Диагностика/Сервис"},
    {1510, "Test device|de|Gerät testen|ru|Тест устройства"},
    {1511, "Calibration|de|Kalibrierung|ru|Калибровка"},
    {1512, "Process Variables|de|Prozessvariablen|ru|Переменные процесса"},
    {1513, "Process Trend|de|Trenddarstellung|ru|Тренд процесса"},
    {1514, "Adjust Set Value|de|Abgleich|ru|Настройка уставки"},
    {1515, "Configuration|de|Konfiguration|ru|Конфигурация"},
    {1601, "Dynamic Parameter Refresh|de|Aktualisierung dynamischer Parameter|ru|Обновление "
           "динамических параметров"},
    {1602, "timer interval for refresh of dynamic parameters|de|Zeitintervall für die "
           "Aktualisierung dynamischer Parameter|ru|Интервал обновления динамических параметров"},
    {1603, "Load from Device|de|Vom Gerät laden|ru|Загрузить из устройства"},
    {1604, "load the complete data set from the device|de|den kompletten Datensatz aus dem Gerät "
           "laden|ru|загрузить полный набор данных из устройства"},
    {1605, "Save to Device|de|Zum Gerät speichern|ru|Сохранить в устройство"},
    {1606, "save the complete data set to the device|de|den kompletten Datensatz im Gerät "
           "speichern|ru|сохранить полный набор данных в устройстве"},
    {1607, "Write Changes to Device|de|Änderungen zum Gerät schreiben|ru|Записать изменения в "
           "устройство"},
    {1608, "write all changes to the device|de|alle Änderungen in das Gerät schreiben|ru|записать "
           "все изменения в устройство"},
    {1609, "Print|de|Drucken|ru|Печать"},
    {1610, "print data associated with the current dialog|de|die Daten des aktuellen Dialogs "
           "drucken|ru|напечатать данные текущего диалога"},
    {1611, "Set Devault Values|de|Standardwerte setzen|ru|Установить значения по умолчанию"},
    {1612, "set all persistent variables to the default value|de|alle persistenten Variablen auf "
           "den Standardwert setzen|ru|установить все постоянные переменные в значение по "
           "умолчанию"},
    {1613, "Help|de|Hilfe|ru|Справка"},
    {1614, "Open the DTM Manual|de|DTM-Handbuch öffnen|ru|Открыть руководство DTM"},
    {1650, "No Refresh|de|Keine Aktualisierung|ru|Без обновления"},
    {1651, "after 5 sec|de|nach 5 s|ru|через 5 с"},
    {1652, "after 10 sec|de|nach 10 s|ru|через 10 с"},
    {1653, "after 20 sec|de|nach 20 s|ru|через 20 с"},
    {1654, "after 30 sec|de|nach 30 s|ru|через 30 с"},
    {1655, "after 60 sec|de|nach 60 s|ru|через 60 с"},
    {1660, "Static Parameter Refresh|de|Aktualisierung statischer Parameter|ru|Обновление "
           "статических параметров"},
    {1661, "timer interval for refresh of static parameters|de|Zeitintervall für die "
           "Aktualisierung statischer Parameter|ru|Интервал обновления статических параметров"},
    {1662, "No Refresh|de|Keine Aktualisierung|ru|Без обновления"},
    {1663, "after 2 min|de|nach 2 min|ru|через 2 мин"},
    {1664, "after 5 min|de|nach 5 min|ru|через 5 мин"},
    {1665, "after 10 min|de|nach 10 min|ru|через 10 мин"},
    {1666, "after 20 min|de|nach 20 min|ru|через 20 мин"},
    {1667, "after 30 min|de|nach 30 min|ru|через 30 мин"},
    {1668, "after 60 min|de|nach 60 min|ru|через 60 мин"},
    {1680, "Refresh on Connect|de|Aktualisieren beim Verbinden|ru|Обновление при подключении"},
    {1681, "Sets the behavior for the connect.\r\nIf refresh is switched off, data that was loaded "
           "from the device in a previous session is not loaded from the device again. Update of "
           "the data is then dependend only from the refresh intervalls.\r\nIf refresh is "
           "switched on, all data will be loaded from the device.|de|Legt das Verhalten beim "
           "Verbinden fest.\r\nIst die Aktualisierung ausgeschaltet, werden Daten, die in einer "
           "früheren Sitzung aus dem Gerät geladen wurden, nicht erneut geladen. Die Daten werden "
           "dann nur nach den Aktualisierungsintervallen erneuert.\r\nIst die Aktualisierung "
           "eingeschaltet, werden alle Daten aus dem Gerät geladen.|ru|Задаёт поведение при "
           "подключении.\r\nЕсли обновление выключено, данные, загруженные из устройства в "
           "предыдущем сеансе, повторно не загружаются. Тогда данные обновляются только по "
           "интервалам обновления.\r\nЕсли обновление включено, все данные загружаются из "
           "устройства."},
    {1682, "No Refresh|de|Keine Aktualisierung|ru|Без обновления"},
    {1683, "Refresh Data Set|de|Datensatz aktualisieren|ru|Обновить набор данных"},
    {1700, "Data Response Codes|de|Antwortcodes der Daten|ru|Коды ответа данных"},
    {1701, "(undefined)|de|(undefiniert)|ru|(не определено)"},
    {1702, "Invalid selection|de|Ungültige Auswahl|ru|Неверный выбор"},
    {1703, "Value was too high|de|Wert war zu hoch|ru|Значение слишком велико"},
    {1704, "Value was too low|de|Wert war zu niedrig|ru|Значение слишком мало"},
    {1705, "Too few data bytes received|de|Zu wenige Datenbytes empfangen|ru|Получено слишком мало "
           "байтов данных"},
    {1706, "Field device specific error|de|Feldgerätespezifischer Fehler|ru|Ошибка, специфичная "
           "для полевого устройства"},
    {1707, "In write protect mode|de|Im Schreibschutzmodus|ru|В режиме защиты от записи"},
    {1708, "Warning|de|Warnung|ru|Предупреждение"},
    {1716, "Access restricted|de|Zugriff eingeschränkt|ru|Доступ ограничен"},
    {1732, "Device is busy|de|Gerät ist beschäftigt|ru|Устройство занято"},
    {1764, "Command not implemented|de|Kommando nicht implementiert|ru|Команда не реализована"},
    {1800, "Progress|de|Fortschritt|ru|Ход выполнения"},
    {1801, "Action|de|Aktion|ru|Действие"},
    {1802, "Step|de|Schritt|ru|Шаг"},
    {1803, "Offline Parameters|de|Offline-Parameter|ru|Офлайн-параметры"},
    {1804, "Process variables|de|Prozessvariablen|ru|Переменные процесса"},
    {1805, "Transmitter Status|de|Transmitterstatus|ru|Статус преобразователя"},
    {1806, "Status|de|Status|ru|Статус"},
    {1807, "Online Mode|de|Online-Modus|ru|Режим онлайн"},
    {1808, "Offline|de|Offline|ru|Офлайн"},
    {1809, "Online|de|Online|ru|Онлайн"},
    {1810, "Online Synchronous|de|Online synchron|ru|Онлайн синхронно"},
    {1811, "Last Communication Error|de|Letzter Kommunikationsfehler|ru|Последняя ошибка связи"},
    {1817, "The communication DTM sent abort.|de|Das Kommunikations-DTM hat "
           "abgebrochen.|ru|Коммуникационный DTM прервал работу."},
    {1900, "DTM Internal Error!|de|Interner DTM-Fehler!|ru|Внутренняя ошибка DTM!"},
    {1901, "Current action aborted.|de|Aktuelle Aktion abgebrochen.|ru|Текущее действие прервано."},
    {3000, "No Connection|de|Keine Verbindung|ru|Нет соединения"},
    {3001, "Not Connected|de|Nicht verbunden|ru|Не подключено"},
    {3002, "No Device Found|de|Kein Gerät gefunden|ru|Устройство не найдено"},
    {3003, "Wrong Device|de|Falsches Gerät|ru|Неверное устройство"},
    {3004, "Connecting|de|Verbindungsaufbau|ru|Подключение"},
    {3005, "Check Connected Device Type|de|Prüfe Typ des verbundenen Geräts|ru|Проверка типа "
           "подключённого устройства"},
    {3006, "Preparing Disconnect|de|Trennen wird vorbereitet|ru|Подготовка к отключению"},
    {3007, "Disconnecting|de|Verbindung wird getrennt|ru|Отключение"},
    {3010, "Connected|de|Verbunden|ru|Подключено"},
    {3100, "Waiting ...|de|Warten ...|ru|Ожидание ..."},
    {4000, "No specific error|de|Kein spezifischer Fehler|ru|Нет специфической ошибки"},
    {4001, "Field device specific error|de|Feldgerätespezifischer Fehler|ru|Ошибка, специфичная "
           "для полевого устройства"},
    {4002, "In write protect mode|de|Im Schreibschutzmodus|ru|В режиме защиты от записи"},
    {4003, "Access restricted|de|Zugriff eingeschränkt|ru|Доступ ограничен"},
    {11001, "Syntax error|de|Syntaxfehler|ru|Синтаксическая ошибка"},
    {11002,
     "The entered text could not be read. Please correct it.|de|Der eingegebene Text konnte nicht "
     "gelesen werden. Bitte korrigieren.|ru|Введённый текст не удалось прочитать. Исправьте его."},
    {11003, "Critical Error|de|Kritischer Fehler|ru|Критическая ошибка"},
    {11004, "The action cannot be continued.|de|Die Aktion kann nicht fortgesetzt "
            "werden.|ru|Действие не может быть продолжено."},
    {11005, "Message|de|Meldung|ru|Сообщение"},
    {11006, "Input Message|de|Eingabemeldung|ru|Сообщение ввода"},
    {21001, "Synchronization of Data Sets|de|Synchronisation der Datensätze|ru|Синхронизация "
            "наборов данных"},
    {21002, "The data set of the DTM and the data in the device may differ. Choose how to bring "
            "them together.|de|Der Datensatz des DTM und die Daten im Gerät können sich "
            "unterscheiden. Wählen Sie, wie sie abgeglichen werden sollen.|ru|Набор данных DTM и "
            "данные в устройстве могут различаться. Выберите способ их согласования."},
    {21100, "The connected device does not match to the current DTM.\r\nCheck failed for follwing "
            "items:|de|Das angeschlossene Gerät passt nicht zum aktuellen DTM.\r\nPrüfung "
            "fehlgeschlagen für folgende Einträge:|ru|Подключённое устройство не соответствует "
            "текущему DTM.\r\nПроверка не пройдена для следующих элементов:"},
    {21101, "Connection to device could not be established!|de|Verbindung zum Gerät konnte nicht "
            "aufgebaut werden!|ru|Не удалось установить соединение с устройством!"},
    {21102, "Device does not respond! Disconnecting ...|de|Gerät antwortet nicht! Verbindung wird "
            "getrennt ...|ru|Устройство не отвечает! Отключение ..."},
    {21300, "About|de|Info über|ru|О программе"},
    {21370, "Reconnect|de|Verbindung neu aufbauen|ru|Переподключить"},
    {21380, "Refresh Online Data|de|Online-Datensatz aktualisieren|ru|Обновить онлайн-данные"},
    {21381,
     "Rejects the online data set, so that all data is read again from the device.|de|Verwirft "
     "alle gespeicherten Online-Daten und liest diese neu aus dem Gerät aus.|ru|Сбрасывает "
     "онлайн-данные, чтобы все данные заново считались из устройства."},
    {21402,
     "The function is not available.|de|Die Funktion ist nicht verfügbar.|ru|Функция недоступна."},
    {21504, "Device|de|Gerät|ru|Устройство"},
    {21505, "Manufacturer|de|Hersteller|ru|Производитель"},
    {21506, "Version|de|Version|ru|Версия"},
    {21507,
     "Device Description Version|de|Version der Gerätebeschreibung|ru|Версия описания устройства"},
    {21508, "Installation Paths|de|Installationspfade|ru|Пути установки"},
    {21509, "Plinthware|de|Plinthware|ru|Plinthware"},
    {21510, "Device Code|de|Gerätecode|ru|Код устройства"},
    {21511, "This DTM was automatically generated with|de|Dieses DTM wurde automatisch erzeugt "
            "mit|ru|Этот DTM был автоматически создан с помощью"},
    {22000, "Upload Data from Device|de|Lese Daten vom Gerät|ru|Чтение данных из устройства"},
    {22001, "Download Data to Device|de|Schreibe Daten zum Gerät|ru|Запись данных в устройство"},
    {22002, "Comparing Data with Device|de|Vergleiche Daten mit dem Gerät|ru|Сравнение данных с "
            "устройством"},
    {22003, "Preparing Data for Upload|de|Daten zum Upload Vorbereiten|ru|Подготовка данных к "
            "чтению"},
    {22004, "Preparing Data for Download|de|Daten zum Download Vorbereiten|ru|Подготовка данных к "
            "записи"},
    {22100, "Printing ...|de|Drucken ...|ru|Печать ..."},
    {22101, "WARNING: Parameterization is not possible because \"%TITLE\" is opened.|de|ACHTUNG: "
            "Parametrierung nicht möglich während \"%TITLE\" geöffnet ist.|ru|ВНИМАНИЕ: "
            "Параметрирование невозможно, пока открыто \"%TITLE\"."},
    {23001, "Connect response received that was not requested. InvokID:|de|Nicht angeforderte "
            "Verbindungsantwort empfangen. InvokID:|ru|Получен незапрошенный ответ на подключение. "
            "InvokID:"},
    {23002,
     "Disconnect response received that was not requested. InvokID:|de|Nicht angeforderte "
     "Trennungsantwort empfangen. InvokID:|ru|Получен незапрошенный ответ на отключение. InvokID:"},
    {23003, "Transaction response received that was not requested. InvokID:|de|Nicht angeforderte "
            "Transaktionsantwort empfangen. InvokID:|ru|Получен незапрошенный ответ на транзакцию. "
            "InvokID:"},
    {23004, "Connect request failed|de|Verbindungsanforderung fehlgeschlagen|ru|Запрос на "
            "подключение не выполнен"},
    {23005, "Disconnect request failed|de|Trennungsanforderung fehlgeschlagen|ru|Запрос на "
            "отключение не выполнен"},
    {24002, "User %1 locked database|de|Benutzer %1 hat die Datenbank gesperrt|ru|Пользователь %1 "
            "заблокировал базу данных"},
    {24007, "Database cannot be unlocked|de|Datenbank nicht freigegeben|ru|Базу данных невозможно "
            "разблокировать"},
    {25000, "Cannot read persistent data.|de|Gespeicherte Daten können nicht gelesen "
            "werden.|ru|Невозможно прочитать сохранённые данные."},
    {25001, "Unknown persistent data stream version. |de|Unbekannte Version der gespeicherten "
            "Daten. |ru|Неизвестная версия потока сохранённых данных. "},
};

// The lookup halves the table at each step, which works only while the ids rise. A row in the
// wrong place would not fail loudly at run time; it would make some ids look unknown, so the build
// stops here instead. Equal ids stop it too, because the check demands a strict rise: two rows
// with 1002 fail on 1002 >= 1002. Gaps are allowed, as between 1013 and 1051, so a new row simply
// goes between its neighbours by number. Only ids are checked: a missing or surplus "|" in a row's
// text passes unnoticed.
static_assert(sortedById(kRows), "string table rows must be sorted by id, each id once");

} // namespace

// Looks the id up in kRows and copies the row's text, languages and separators included, into a
// new string. Id 1364 gives "Error|de|Fehler|ru|Ошибка". Id 1102 lies in a gap and gives an empty
// text, as does an id below 100 or above 25001; that empty text is the only sign of an unknown id.
// A row need not carry each language: 1008 has English and German alone, so a caller that wants
// Russian must cope with its absence. Placeholders such as "%{s}", "%1" and "%TITLE" come back as
// they stand and are filled by whoever asked for the text.
std::string LoadResourceText(std::int32_t id) {
    // The array is passed by reference, so the template takes the number of rows from its type and
    // a new row needs no count to be kept in step. The search stops at the first id that is not
    // below the wanted one, and the comparison after it rejects the gaps: 1709 stops at the row
    // 1716 and yields nothing.
    return findStringRow(kRows, id);
}

// Finds the text of a response code in the table, where the row of code n has the id
// idResponseCodeEntry + n: code 7 reads row 1707, "In write protect mode". The answer is empty in
// three cases: for 0 and negative codes, for codes past the last text, and for codes within the
// range that have no row, such as 9. A caller that has to show something for such a code can use
// UndescribedResponseCodeText, which builds on this function.
std::string ResponseCodeText(std::int32_t code) {
    // The response-code texts end with 64, "Command not implemented": from 1800 on (code 100)
    // the ids are the labels of host variables and other texts.
    constexpr std::int32_t kLastCodeWithText = 64;
    // Without the lower bound, code 0 would read row 1700, "Data Response Codes", which is a
    // heading and not the meaning of a code, and code -45 would read the refresh interval "after
    // 60 sec" from row 1655. Without the upper bound, code 101 would read "Action" from row 1801.
    // Codes 65 to 99 have no rows, so for them the bound and the lookup agree today. A text added
    // for one of those stays unseen until the constant is raised, and the constant must stay below
    // 100 while the ids from 1800 on have other uses.
    if (code < 1 || code > kLastCodeWithText)
        return {};
    // The range test has to come first: after it the sum stays within the block of response-code
    // rows, and a very large code cannot overflow the addition. Code 32 becomes 1732, "Device is
    // busy". Code 17 becomes 1717, which has no row, so it passes the range test and still returns
    // an empty text.
    return LoadResourceText(idResponseCodeEntry + code);
}

// Builds a message that names the code's number in each language, whether or not the table knows
// the code. Code 16 has its own row and starts "Access restricted (response code 16)|de|Zugriff
// eingeschränkt (response code 16)|ru|". Code 9 has none, so with the fallback id 1402 the English
// part reads "unknown error! (response code 9)". The added words are English in each language. If
// fallbackId is unknown as well, the result is the added note alone, with its leading blank. The
// result keeps the table's layout, so a language is picked from it just as from a stored text.
std::string UndescribedResponseCodeText(std::int32_t code, std::int32_t fallbackId) {
    // Asks through ResponseCodeText and not through the table, so that its range rule holds here
    // too: code 101 goes on to the fallback instead of being reported as "Action".
    auto text = ResponseCodeText(code);
    // An empty text stands both for a code outside the range and for a gap within it, so one test
    // covers both. Unlike code, fallbackId is a complete table id to which no offset is added:
    // 1402 is looked up as 1402.
    if (text.empty())
        text = LoadResourceText(fallbackId);
    // A text of several languages is "text|code|text|...": each language's text takes it.
    const std::string number = " (response code " + std::to_string(code) + ")";
    // The result grows in a string of its own. Inserting the note into text would shift what
    // follows, and the positions found there would no longer fit.
    std::string told;
    // Counts the pieces between the bars, starting at 0 with the English text. In
    // "Warning|de|Warnung|ru|Предупреждение" the pieces 0, 2 and 4 are texts, while 1 and 3 are
    // the language codes "de" and "ru". A row without Russian simply ends at piece 2.
    std::size_t part = 0;
    // There is no end condition in the header because the last piece has no bar behind it and must
    // still be copied; the way out is in the middle of the body. For the same reason an empty text
    // gets one pass and receives the note. The loop ends for any input, since start moves past one
    // more bar in each further round.
    for (std::size_t start = 0;; ++part) {
        const auto end = text.find('|', start);
        // For the last piece end is npos, so end - start is just a very large count, which substr
        // cuts to what is left; no separate case is needed. start is at most text.size(), even
        // when a text ends with a bar, and substr accepts that position and gives an empty piece.
        told += text.substr(start, end - start);
        // Language codes have to stay bare, since "de (response code 16)" would no longer equal
        // the code "de" by which a translation is found. The parity test relies on texts and codes
        // taking strict turns: a bar inside a translation would shift the pieces after it, and the
        // note would land on the codes and miss the texts.
        if (part % 2 == 0)
            told += number;
        // Tested only after the piece and its note were added, so the last language is complete
        // too. Leaving before that would drop the Russian text from a row in three languages and
        // return nothing at all for a text without bars.
        if (end == std::string::npos)
            return told;
        // Reached only when a bar followed the piece, so the result has exactly as many bars as
        // text, in the same order, and gains none at its end.
        told += '|';
        // Continues behind the bar; a start left on it would find the same bar again and the loop
        // would never finish.
        start = end + 1;
    }
}

} // namespace lib
