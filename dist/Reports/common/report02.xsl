<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Drivers report: per driver (ROW) the vehicles driven (CAR) and the total. -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-drivers"/>
      <xsl:with-param name="content">
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-driver"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-object"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-working-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-avg-usage"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-fuel-usage"/></xsl:call-template>
          </tr>
          <xsl:for-each select="ROW">
            <xsl:variable name="driver" select="DRIVER_NAME"/>
            <xsl:for-each select="CAR">
              <tr>
                <xsl:call-template name="stripe"/>
                <xsl:call-template name="td"><xsl:with-param name="value" select="$driver"/></xsl:call-template>
                <xsl:call-template name="td"><xsl:with-param name="value" select="CAR_NAME"/></xsl:call-template>
                <xsl:call-template name="num"><xsl:with-param name="value" select="DISTANCE"/></xsl:call-template>
                <xsl:call-template name="td"><xsl:with-param name="value" select="WORKING_TIME"/></xsl:call-template>
                <xsl:call-template name="num"><xsl:with-param name="value" select="FUEL_AVG_USAGE"/></xsl:call-template>
                <xsl:call-template name="num"><xsl:with-param name="value" select="FUEL_USAGE"/></xsl:call-template>
              </tr>
            </xsl:for-each>
            <tr bgcolor="{$c-total}">
              <td><b><xsl:value-of select="$driver"/></b></td>
              <td><b><xsl:value-of select="$t-total"/></b></td>
              <xsl:call-template name="num"><xsl:with-param name="value" select="DISTANCE"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="WORKING_TIME"/></xsl:call-template>
              <td/><td/>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
